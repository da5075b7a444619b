// Talking to glimmerward-check: the page's key, its requests, and the poll's rhythm.

// The key comes in the address that glimmerward-check opens. It leaves the address bar (and so
// what the browser keeps of it) at once, and stays in this tab's storage for a reload.
export const SECRET = (() => {
  const STORED = 'glimmerward-key';
  const params = new URLSearchParams(location.search);
  const given = params.get('key');
  if (!given) {
    try { return sessionStorage.getItem(STORED) || ''; } catch (error) { return ''; }
  }
  try { sessionStorage.setItem(STORED, given); } catch (error) { /* a reload then needs the address again */ }
  params.delete('key');
  const rest = params.toString();
  history.replaceState(null, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
  return given;
})();

// One request, a GET or, with `body`, a POST of JSON: its status and its answer, JSON or the
// server's plain words as {refusal}.
export async function api(path, body) {
  const init = {headers: {'X-Glimmerward-Key': SECRET}, cache: 'no-store'};
  if (body !== undefined) {
    init.method = 'POST';
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  const type = response.headers.get('Content-Type') || '';
  const answer = type.startsWith('application/json') ? await response.json() : {refusal: await response.text()};
  return {status: response.status, answer};
}

const POLL_MS = 400;         // an edit made outside shows within a second
const POLL_FAILED_MS = 2000; // once the checker has not answered a few times

// Runs `check` now and again, for as long as the page is open; `check` gives how many times in
// a row the checker has not answered, and the page asks less often while it does not.
export function poll(check) {
  const again = async () => setTimeout(again, (await check()) > 2 ? POLL_FAILED_MS : POLL_MS);
  setTimeout(again, POLL_MS);
}
