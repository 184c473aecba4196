import type { MarkdownIt, StateBlock, StateInline, Token } from 'markdown-it';

type Nesting = Token['nesting'];
type TokenClass = new (type: string, tag: string, nesting: Nesting) => Token;

/**
 * A token constructor giving the same objects as the parser's own (same fields, same prototype), with plain
 * field stores: the parser's build defines each field as a property, which is its largest single cost, and a
 * long body makes hundreds of thousands of tokens.
 */
function plainTokenClass(base: TokenClass): TokenClass {
  function ReaderToken(this: Token, type: string, tag: string, nesting: Nesting) {
    this.type = type;
    this.tag = tag;
    this.attrs = null;
    this.map = null;
    this.nesting = nesting;
    this.level = 0;
    this.children = null;
    this.content = '';
    this.markup = '';
    this.info = '';
    this.meta = null;
    this.block = false;
    this.hidden = false;
  }
  ReaderToken.prototype = base.prototype;
  return ReaderToken as unknown as TokenClass;
}

/**
 * Makes `md` build its block and inline tokens with plain field stores; everything else about its states stays
 * the parser's own. Only this parser instance changes.
 */
export function usePlainTokens(md: MarkdownIt): void {
  const BlockState = md.block.State;
  const InlineState = md.inline.State;
  const ReaderToken = plainTokenClass(new InlineState('', md, {}, []).Token as unknown as TokenClass);

  class ReaderBlockState extends BlockState {
    constructor(...args: ConstructorParameters<typeof BlockState>) {
      super(...args);
      this.Token = ReaderToken as unknown as StateBlock['Token'];
    }

    override push(type: string, tag: string, nesting: Nesting): Token {
      const token = new ReaderToken(type, tag, nesting);
      token.block = true;
      if (nesting < 0) this.level--;
      token.level = this.level;
      if (nesting > 0) this.level++;
      this.tokens.push(token);
      return token;
    }
  }

  class ReaderInlineState extends InlineState {
    constructor(...args: ConstructorParameters<typeof InlineState>) {
      super(...args);
      this.Token = ReaderToken as unknown as StateInline['Token'];
    }

    override pushPending(): Token {
      const token = new ReaderToken('text', '', 0);
      token.content = this.pending;
      token.level = this.pendingLevel;
      this.tokens.push(token);
      this.pending = '';
      return token;
    }

    override push(type: string, tag: string, nesting: Nesting): Token {
      if (this.pending) this.pushPending();
      const token = new ReaderToken(type, tag, nesting);
      let tokenMeta: StateInline['tokens_meta'][number] = undefined;
      if (nesting < 0) {
        this.level--;
        this.delimiters = this._prev_delimiters.pop() ?? [];
      }
      token.level = this.level;
      if (nesting > 0) {
        this.level++;
        this._prev_delimiters.push(this.delimiters);
        this.delimiters = [];
        tokenMeta = { delimiters: this.delimiters };
      }
      this.pendingLevel = this.level;
      this.tokens.push(token);
      this.tokens_meta.push(tokenMeta);
      return token;
    }
  }

  md.block.State = ReaderBlockState;
  md.inline.State = ReaderInlineState;
}
