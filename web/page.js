// The page around the demo, its entry: draws through the presenter and picks what to do from
// the address. index.html plays the demo (play.js); index.html?start=120 begins it 120 s in
// (to see the end without waiting); ?test, ?bench and ?hooks are the test modes
// (testmodes.js). Opened from a file, the page only says how to serve it (index.html).
import { createPresenter, keepScreenFitted } from './presenter.js';
import { createSession } from './play.js';
import { runTest, runBench, exposeHooks, reportFailure } from './testmodes.js';
import { $, show, setLoadingText } from './interface.js';
import { DEMO_SECONDS } from './program.js';

const params = new URLSearchParams(location.search);
const testing = params.has('test') || params.has('bench') || params.has('hooks');

// After the first visit the site's files are kept by sw.js, so the demo plays offline. It is
// registered once everything has arrived, not to compete with the loading.
function keepOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  const registered = navigator.serviceWorker.register('sw.js')
    .catch((error) => console.warn(`no offline copy: ${error.message}`));
  // The tests end a case once the copy is made: the worker fetches the site after the page.
  if (testing) window.demoOfflineCopy = registered.then((registration) => registration && navigator.serviceWorker.ready);
}

async function main() {
  const presenter = createPresenter($('screen'));
  if (!presenter) throw new Error('this browser cannot show WebGL');
  keepScreenFitted($('screen'), presenter);
  if (params.has('test') || params.has('bench')) {
    show('fullscreen', false);
    await (params.has('test') ? runTest(params, presenter) : runBench(params, presenter));
    return;
  }
  const startSeconds = Math.max(0, Math.min(DEMO_SECONDS, Number(params.get('start')) || 0));
  const session = createSession({ presenter, startSeconds, onLoaded: keepOffline });
  if (testing) exposeHooks(session);
  await session.run();
}

if (location.protocol !== 'file:') {
  main().catch((error) => {
    setLoadingText(`The demo cannot run here: ${error.message || error}`);
    show('start', false);
    show('credits-button', false);
    show('loading', true);
    if (testing) reportFailure(error);
  });
}
