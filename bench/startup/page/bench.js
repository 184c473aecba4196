// Notes when the page's first script runs and when its first frame has been painted (the second
// animation frame starts after the first was presented), as wall-clock milliseconds.
const firstScript = performance.timeOrigin + performance.now();
requestAnimationFrame(() => requestAnimationFrame(() => {
  const firstPaint = performance.timeOrigin + performance.now();
  const report = { script: String(firstScript), paint: String(firstPaint) };
  if (window.__TAVRIN_INTERNALS__) window.__TAVRIN_INTERNALS__.invoke('bench_report', report);
  else document.title = 'bench ' + report.script + ' ' + report.paint;
}));
