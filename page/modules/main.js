// The settings page: shows the settings file that glimmerward-check serves, and changes it.
// Each module does one job; this one wires them and loads the file's state.
import {wireBar, wireNotice} from './bar.js';
import {wireHistory} from './history.js';
import {showKeys, wireKeys} from './keys.js';
import {followLanguage, wireLanguage} from './language.js';
import {listPresets, wirePresets} from './presets.js';
import {SECRET, api, poll} from './requests.js';
import {wireSettings} from './rows.js';
import {checkFile, notice, receive, render, state} from './state.js';
import {t, wordPage} from './words.js';

async function start() {
  wordPage();
  // Drawn in this order at every render: the settings, the bar, presets, history, the notice.
  wireSettings();
  wireBar();
  wirePresets();
  wireHistory();
  wireKeys();
  wireNotice();
  wireLanguage();
  if (!SECRET) {
    state.unloaded = t('page.start.no-key');
    notice('error', [t('page.start.no-key-advice')]);
    return render();
  }
  try {
    const {status, answer} = await api('/api/state');
    if (status !== 200) throw new Error(answer.refusal || t('page.status', {status: String(status)}));
    receive(answer);
    await followLanguage(answer);
    notice('info', [t('page.start.welcome')]);
    render();
    listPresets();
    showKeys();
    if (location.hash) {
      const target = document.querySelector(location.hash.replace(/[^#\w-]/g, ''));
      if (target) target.scrollIntoView({block: 'center'});
    }
  } catch (error) {
    state.unloaded = t('page.start.not-loaded');
    notice('error', [t('page.start.not-loaded-advice', {reason: error.message || String(error)})]);
    return render();
  }
  poll(checkFile);
}

start();
