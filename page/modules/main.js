// The settings page: shows the settings file that glimmerward-check serves, and changes it.
// Each module does one job; this one wires them and loads the file's state.
import {wireBar, wireNotice} from './bar.js';
import {wireHistory} from './history.js';
import {showKeys, wireKeys} from './keys.js';
import {listPresets, wirePresets} from './presets.js';
import {SECRET, api, poll} from './requests.js';
import {wireSettings} from './rows.js';
import {checkFile, notice, receive, render, state} from './state.js';

async function start() {
  // Drawn in this order at every render: the settings, the bar, presets, history, the notice.
  wireSettings();
  wireBar();
  wirePresets();
  wireHistory();
  wireKeys();
  wireNotice();
  if (!SECRET) {
    state.unloaded = 'This address has no key.';
    notice('error', ['Open the page with the whole address that glimmerward-check --page shows, key included.']);
    return render();
  }
  try {
    const {status, answer} = await api('/api/state');
    if (status !== 200) throw new Error(answer.refusal || 'status ' + status);
    receive(answer);
    notice('info', ['Each change you make here is written to the settings file at once, and the game picks it up while it runs.']);
    render();
    listPresets();
    showKeys();
    if (location.hash) {
      const target = document.querySelector(location.hash.replace(/[^#\w-]/g, ''));
      if (target) target.scrollIntoView({block: 'center'});
    }
  } catch (error) {
    state.unloaded = 'The settings could not be loaded.';
    notice('error', ['glimmerward-check did not give the settings (' + (error.message || error) +
      '). Start it again with --page and open the address it shows.']);
    return render();
  }
  poll(checkFile);
}

start();
