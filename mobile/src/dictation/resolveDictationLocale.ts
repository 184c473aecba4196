// Locales of the time zones that say more about the writer's dictation language than the
// device's language setting does.
const ZONES: Record<string, readonly string[]> = {
  'ko-KR': ['Asia/Seoul', 'ROK'],
  'ko-KP': ['Asia/Pyongyang'],
  'ja-JP': ['Asia/Tokyo', 'Japan'],
  'zh-CN': ['Asia/Shanghai', 'Asia/Chongqing', 'Asia/Chungking', 'Asia/Harbin', 'PRC'],
  'zh-TW': ['Asia/Taipei', 'ROC'],
  'th-TH': ['Asia/Bangkok'],
  'vi-VN': ['Asia/Ho_Chi_Minh', 'Asia/Saigon'],
  'id-ID': ['Asia/Jakarta', 'Asia/Pontianak', 'Asia/Makassar', 'Asia/Ujung_Pandang', 'Asia/Jayapura'],
  'tr-TR': ['Europe/Istanbul', 'Asia/Istanbul', 'Turkey'],
  'he-IL': ['Asia/Jerusalem', 'Asia/Tel_Aviv', 'Israel'],
  'ar-SA': ['Asia/Riyadh'],
  'ar-AE': ['Asia/Dubai'],
  'ar-IQ': ['Asia/Baghdad'],
  'ar-EG': ['Africa/Cairo', 'Egypt'],
  'fa-IR': ['Asia/Tehran', 'Iran'],
  'de-DE': ['Europe/Berlin', 'Europe/Busingen'],
  'de-AT': ['Europe/Vienna'],
  'fr-FR': ['Europe/Paris', 'Europe/Monaco'],
  'it-IT': ['Europe/Rome', 'Europe/Vatican', 'Europe/San_Marino'],
  'es-ES': ['Europe/Madrid', 'Africa/Ceuta', 'Atlantic/Canary'],
  'pt-PT': ['Europe/Lisbon', 'Atlantic/Madeira', 'Atlantic/Azores', 'Portugal'],
  'nl-NL': ['Europe/Amsterdam'],
  'pl-PL': ['Europe/Warsaw', 'Poland'],
  'cs-CZ': ['Europe/Prague'],
  'sk-SK': ['Europe/Bratislava'],
  'hu-HU': ['Europe/Budapest'],
  'ro-RO': ['Europe/Bucharest'],
  'bg-BG': ['Europe/Sofia'],
  'el-GR': ['Europe/Athens'],
  'uk-UA': ['Europe/Kyiv', 'Europe/Kiev', 'Europe/Uzhgorod', 'Europe/Zaporozhye'],
  'sv-SE': ['Europe/Stockholm'],
  'nb-NO': ['Europe/Oslo'],
  'da-DK': ['Europe/Copenhagen'],
  'en-US': [
    'America/New_York', 'America/Detroit', 'America/Chicago', 'America/Menominee', 'America/Denver',
    'America/Boise', 'America/Phoenix', 'America/Los_Angeles', 'America/Anchorage', 'America/Juneau',
    'America/Sitka', 'America/Metlakatla', 'America/Yakutat', 'America/Nome', 'America/Adak', 'Pacific/Honolulu',
    'US/Eastern', 'US/Central', 'US/Mountain', 'US/Pacific', 'US/Alaska', 'US/Aleutian', 'US/Hawaii', 'US/Arizona',
    'Navajo',
  ],
  'en-AU': [
    'Australia/Sydney', 'Australia/Melbourne', 'Australia/Brisbane', 'Australia/Adelaide', 'Australia/Perth',
    'Australia/Darwin', 'Australia/Hobart', 'Australia/Lindeman', 'Australia/Broken_Hill', 'Australia/Lord_Howe',
    'Australia/Eucla', 'Australia/ACT', 'Australia/NSW', 'Australia/North', 'Australia/Queensland',
    'Australia/South', 'Australia/Tasmania', 'Australia/Victoria', 'Australia/West', 'Australia/Yancowinna',
  ],
  'pt-BR': [
    'America/Sao_Paulo', 'America/Manaus', 'America/Belem', 'America/Fortaleza', 'America/Recife',
    'America/Araguaina', 'America/Maceio', 'America/Bahia', 'America/Santarem', 'America/Campo_Grande',
    'America/Cuiaba', 'America/Porto_Velho', 'America/Boa_Vista', 'America/Rio_Branco', 'America/Eirunepe',
    'America/Noronha', 'Brazil/East', 'Brazil/West', 'Brazil/Acre', 'Brazil/DeNoronha',
  ],
  'es-MX': [
    'America/Mexico_City', 'America/Cancun', 'America/Merida', 'America/Monterrey', 'America/Matamoros',
    'America/Chihuahua', 'America/Ciudad_Juarez', 'America/Ojinaga', 'America/Mazatlan', 'America/Bahia_Banderas',
    'America/Hermosillo', 'America/Tijuana', 'Mexico/General', 'Mexico/BajaNorte', 'Mexico/BajaSur',
  ],
  'es-AR': [
    'America/Buenos_Aires', 'America/Cordoba', 'America/Rosario', 'America/Mendoza', 'America/Jujuy',
    'America/Catamarca',
  ],
  'es-CL': ['America/Santiago', 'America/Punta_Arenas', 'Pacific/Easter', 'Chile/Continental', 'Chile/EasterIsland'],
  'es-CO': ['America/Bogota'],
  'es-PE': ['America/Lima'],
  'en-GB': ['Europe/London', 'Europe/Belfast', 'GB', 'GB-Eire'],
  'en-IE': ['Europe/Dublin', 'Eire'],
  'en-NZ': ['Pacific/Auckland', 'Pacific/Chatham', 'NZ', 'NZ-CHAT'],
};

const LOCALE_OF_ZONE = new Map<string, string>(
  Object.entries(ZONES).flatMap(([locale, zones]) => zones.map((zone) => [zone, locale] as const)),
);

/**
 * The dictation locale for a device: the locale of its time zone when the zone names one, else its
 * language tag written with "-" ("en-US" when the tag is empty).
 */
export function resolveDictationLocale(timeZone: string | null | undefined, languageTag: string): string {
  if (timeZone) {
    if (timeZone.startsWith('America/Argentina/')) return 'es-AR';
    if (timeZone.startsWith('America/Indiana/') || timeZone.startsWith('America/Kentucky/')) return 'en-US';
    const locale = LOCALE_OF_ZONE.get(timeZone);
    if (locale) return locale;
  }
  const tag = languageTag.replaceAll('_', '-');
  return tag === '' ? 'en-US' : tag;
}
