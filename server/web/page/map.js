// The live map of a Corvane channel: logs in, keeps a WebSocket to corvaned and draws the
// channel's members, their trails and quick marks on a canvas. Everything that players wrote
// (nicks, mark texts) is drawn on the canvas or set as textContent, never parsed as HTML.
'use strict';

const FACETS = ['Felucca', 'Trammel', 'Ilshenar', 'Malas', 'Tokuno', 'Ter Mur'];
const MIN_SCALE = 1 / 16; // screen pixels per world unit
const MAX_SCALE = 8;
const RECONNECT_MAX_S = 30;

const $ = (id) => document.getElementById(id);
const canvas = $('map');
const context = canvas.getContext('2d');

const state = {
  socket: null,
  reconnectDelay: 1,
  nick: '',
  channel: '',
  channels: [],
  world: [6144, 4096],
  tiles: null,        // {size, divisors} when the server has a map pack
  members: new Map(), // nick → {pos: [x, y, z, shard], trail: [[x, y]...], mark: [x, y, text], facet}
  positions: true,
  follow: '',
  view: { x: 3072, y: 2048, scale: 0.2 },
  fitted: false,
};
const tileImages = new Map();

// Sextant notation of a world point, as the game's sextant shows it.
function sextant(x, y) {
  if (x > 5120) return 'Underground';
  let lon = (x - 1323) * 15322 / 3632;
  let lat = y * 15118 / 2867 - 8562.855946983;
  let lonLetter = lon < 0 ? 'W' : 'E';
  const latLetter = lat < 0 ? 'N' : 'S';
  lon = Math.abs(lon);
  lat = Math.abs(lat);
  const round = (arc, degrees) => {
    const remainder = arc - degrees * 60;
    let minutes = Math.trunc(remainder);
    if ((remainder - minutes) * 100 >= 45) minutes += 1;
    return minutes >= 60 ? [degrees + 1, minutes - 60] : [degrees, minutes];
  };
  const [latDeg, latMin] = round(lat, Math.trunc(Math.trunc(lat) / 60));
  let [lonDeg, lonMin] = round(lon, Math.trunc(lon / 60));
  if (lonDeg > 180) { lonDeg = 360 - lonDeg; lonLetter = 'W'; }
  return `${latDeg}° ${latMin}'${latLetter} ${lonDeg}° ${lonMin}'${lonLetter}`;
}

function setStatus(text) { $('status').textContent = text; }

// ---- login ----

async function start() {
  const response = await fetch('session', { credentials: 'same-origin' }).catch(() => null);
  if (response && response.ok) showViewer(); else showLogin('');
}

function showLogin(message) {
  if (state.socket) { state.socket.onclose = null; state.socket.close(); state.socket = null; }
  $('viewer').hidden = true;
  $('login').hidden = false;
  $('login-message').textContent = message;
  $('login').elements.account.focus();
}

$('login').addEventListener('submit', async (event) => {
  event.preventDefault();
  const form = event.target;
  form.querySelector('button').disabled = true;
  $('login-message').textContent = 'Logging in…';
  try {
    const response = await fetch('login', {
      method: 'POST', credentials: 'same-origin', body: new URLSearchParams(new FormData(form)),
    });
    if (response.ok) {
      form.elements.password.value = '';
      showViewer();
    } else {
      const answer = await response.json().catch(() => ({}));
      $('login-message').textContent = answer.error || `The server answered ${response.status}.`;
    }
  } catch (error) {
    $('login-message').textContent = 'The server cannot be reached.';
  } finally {
    form.querySelector('button').disabled = false;
  }
});

$('logout').addEventListener('click', async () => {
  await fetch('logout', { method: 'POST', credentials: 'same-origin' }).catch(() => null);
  showLogin('You have logged out.');
});

// ---- the live connection ----

function showViewer() {
  $('login').hidden = true;
  $('viewer').hidden = false;
  resize();
  connect();
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  // Beside the page, so that a proxy may serve it under a folder of its own.
  const folder = location.pathname.replace(/[^/]*$/, '');
  const socket = new WebSocket(`${scheme}//${location.host}${folder}live`);
  socket.binaryType = 'arraybuffer';
  state.socket = socket;
  setStatus(state.reconnectDelay > 1 ? 'Reconnecting…' : 'Connecting…');
  socket.onmessage = (event) => {
    const text = typeof event.data === 'string' ? event.data : new TextDecoder().decode(event.data);
    receive(JSON.parse(text));
  };
  socket.onclose = (event) => {
    state.socket = null;
    if (event.code === 4001) { showLogin('Your login has ended; please log in again.'); return; }
    if (event.code === 4003) {
      // Removed from the channel: its map is gone; the list comes again after reconnecting.
      state.members.clear();
      state.channel = '';
      draw();
    }
    const delay = state.reconnectDelay;
    state.reconnectDelay = Math.min(RECONNECT_MAX_S, delay * 2);
    const why = event.code === 4003 && event.reason ? event.reason : 'Connection lost';
    setStatus(`${why}; reconnecting in ${delay} s…`);
    setTimeout(connect, delay * 1000);
  };
}

function send(message) {
  if (state.socket && state.socket.readyState === WebSocket.OPEN) state.socket.send(JSON.stringify(message));
}

function receive(message) {
  switch (message.type) {
    case 'hello':
      state.world = message.world || state.world;
      state.tiles = message.tiles || null;
      state.reconnectDelay = 1;
      setStatus('Connected');
      break;
    case 'channels':
      state.nick = message.nick || '';
      listChannels(message.channels || []);
      break;
    case 'snapshot':
      if (message.channel !== state.channel) break;
      state.positions = message.positions;
      // A big channel's members come in several parts; the first starts afresh.
      if (message.first) state.members.clear();
      for (const member of message.members) {
        if (member.pos && member.pos[4] !== undefined) member.facet = member.pos[4];
        state.members.set(member.nick, member);
      }
      setStatus(state.positions ? `Watching ${state.channel}` : `${state.channel} keeps its positions private`);
      listMembers();
      if (!state.fitted) fitMembers();
      draw();
      break;
    case 'update':
      if (message.channel !== state.channel) break;
      for (const event of message.events) apply(event);
      listMembers();
      followMember();
      draw();
      break;
  }
}

function apply([kind, nick, ...rest]) {
  const member = state.members.get(nick);
  switch (kind) {
    case 'join':
      if (!member) state.members.set(nick, { nick });
      break;
    case 'left':
      state.members.delete(nick);
      if (state.follow === nick) state.follow = '';
      break;
    case 'nick':
      if (member && !state.members.has(rest[0])) {
        state.members.delete(nick);
        member.nick = rest[0];
        state.members.set(rest[0], member);
        if (state.follow === nick) state.follow = rest[0];
      }
      break;
    case 'mark':
      if (member) member.mark = rest[0] === 0 && rest[1] === 0 ? undefined : rest;
      break;
    case 'pos': {
      const entry = member || { nick };
      const [x, y, z, shard, facet] = rest;
      if (entry.pos && (entry.pos[0] !== x || entry.pos[1] !== y)) {
        entry.trail = [[entry.pos[0], entry.pos[1]], ...(entry.trail || [])].slice(0, 5);
      }
      entry.pos = [x, y, z, shard];
      // The facet travels with a position once the server knows it; until then Felucca.
      if (facet !== undefined) entry.facet = facet;
      state.members.set(nick, entry);
      break;
    }
  }
}

function listChannels(channels) {
  state.channels = channels;
  const select = $('channel');
  select.replaceChildren(...channels.map((name) => new Option(name, name)));
  if (!channels.includes(state.channel)) {
    state.channel = '';
    state.members.clear();
    state.fitted = false;
  }
  if (channels.length === 0) {
    setStatus('You are in no channel now; join one in Vantor.');
    draw();
    return;
  }
  if (!state.channel) watch(channels[0]);
  else { select.value = state.channel; }
}

function watch(name) {
  state.channel = name;
  state.members.clear();
  state.fitted = false;
  $('channel').value = name;
  send({ watch: name });
}

$('channel').addEventListener('change', (event) => watch(event.target.value));
$('follow').addEventListener('change', (event) => { state.follow = event.target.value; followMember(); draw(); });

function listMembers() {
  const select = $('follow');
  const nicks = [...state.members.keys()].sort((a, b) => a.localeCompare(b));
  const current = [...select.options].slice(1).map((option) => option.value);
  if (current.join('\n') !== nicks.join('\n')) {
    select.replaceChildren(new Option('nobody', ''), ...nicks.map((nick) => new Option(nick, nick)));
  }
  select.value = state.members.has(state.follow) ? state.follow : '';
  const shown = state.members.get(state.follow) || state.members.get(state.nick);
  $('facet').textContent = `Facet: ${FACETS[(shown && shown.facet) || 0] || FACETS[0]}`;
}

function followMember() {
  const member = state.members.get(state.follow);
  if (member && member.pos) { state.view.x = member.pos[0]; state.view.y = member.pos[1]; }
}

// ---- view: world ↔ screen ----

function toScreen(x, y) {
  return [(x - state.view.x) * state.view.scale + canvas.clientWidth / 2,
    (y - state.view.y) * state.view.scale + canvas.clientHeight / 2];
}

function toWorld(sx, sy) {
  return [(sx - canvas.clientWidth / 2) / state.view.scale + state.view.x,
    (sy - canvas.clientHeight / 2) / state.view.scale + state.view.y];
}

function zoomAt(sx, sy, factor) {
  const [wx, wy] = toWorld(sx, sy);
  state.view.scale = Math.min(MAX_SCALE, Math.max(MIN_SCALE, state.view.scale * factor));
  // The world point under the pointer stays where it is.
  state.view.x = wx - (sx - canvas.clientWidth / 2) / state.view.scale;
  state.view.y = wy - (sy - canvas.clientHeight / 2) / state.view.scale;
  draw();
}

function fitMembers() {
  const placed = [...state.members.values()].filter((member) => member.pos);
  const xs = placed.map((member) => member.pos[0]);
  const ys = placed.map((member) => member.pos[1]);
  const [left, right] = xs.length ? [Math.min(...xs), Math.max(...xs)] : [0, state.world[0]];
  const [top, bottom] = ys.length ? [Math.min(...ys), Math.max(...ys)] : [0, state.world[1]];
  state.view.x = (left + right) / 2;
  state.view.y = (top + bottom) / 2;
  const span = Math.max((right - left + 200) / canvas.clientWidth, (bottom - top + 200) / canvas.clientHeight);
  state.view.scale = Math.min(1, Math.max(MIN_SCALE, 1 / span));
  state.fitted = placed.length > 0;
}

function resize() {
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(canvas.clientWidth * ratio);
  canvas.height = Math.round(canvas.clientHeight * ratio);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  draw();
}
window.addEventListener('resize', resize);

// ---- mouse, touch and keys ----

canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  const rect = canvas.getBoundingClientRect();
  zoomAt(event.clientX - rect.left, event.clientY - rect.top, event.deltaY < 0 ? 1.25 : 0.8);
}, { passive: false });

const pointers = new Map();
let pinchDistance = 0;

canvas.addEventListener('pointerdown', (event) => {
  canvas.setPointerCapture(event.pointerId);
  pointers.set(event.pointerId, [event.clientX, event.clientY]);
  canvas.classList.add('dragging');
});

canvas.addEventListener('pointermove', (event) => {
  const rect = canvas.getBoundingClientRect();
  const [wx, wy] = toWorld(event.clientX - rect.left, event.clientY - rect.top);
  $('where').textContent = `${Math.round(wx)} ${Math.round(wy)} — ${sextant(wx, wy)}`;
  const last = pointers.get(event.pointerId);
  if (!last) return;
  pointers.set(event.pointerId, [event.clientX, event.clientY]);
  if (pointers.size === 2) {
    const [a, b] = [...pointers.values()];
    const distance = Math.hypot(a[0] - b[0], a[1] - b[1]);
    if (pinchDistance) zoomAt((a[0] + b[0]) / 2 - rect.left, (a[1] + b[1]) / 2 - rect.top, distance / pinchDistance);
    pinchDistance = distance;
    return;
  }
  state.follow = '';
  $('follow').value = '';
  state.view.x -= (event.clientX - last[0]) / state.view.scale;
  state.view.y -= (event.clientY - last[1]) / state.view.scale;
  draw();
});

function endPointer(event) {
  pointers.delete(event.pointerId);
  pinchDistance = 0;
  if (pointers.size === 0) canvas.classList.remove('dragging');
}
canvas.addEventListener('pointerup', endPointer);
canvas.addEventListener('pointercancel', endPointer);

canvas.addEventListener('keydown', (event) => {
  const step = 60 / state.view.scale;
  const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  if (event.key === '+' || event.key === '=') zoomAt(canvas.clientWidth / 2, canvas.clientHeight / 2, 1.25);
  else if (event.key === '-') zoomAt(canvas.clientWidth / 2, canvas.clientHeight / 2, 0.8);
  else if (moves[event.key]) {
    state.view.x += moves[event.key][0];
    state.view.y += moves[event.key][1];
    draw();
  } else return;
  event.preventDefault();
});

// ---- drawing, in layers: background, quick marks, trails, dots, labels ----

let drawQueued = false;
function draw() {
  if (drawQueued) return;
  drawQueued = true;
  requestAnimationFrame(() => { drawQueued = false; paint(); });
}

function paint() {
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  context.fillStyle = '#1c1813';
  context.fillRect(0, 0, width, height);
  if (state.tiles) paintTiles(); else paintParchment();
  const members = [...state.members.values()];
  paintMarks(members);
  paintTrails(members);
  paintMembers(members);
}

function paintTiles() {
  const { size, divisors } = state.tiles;
  const wanted = 1 / state.view.scale;
  const divisor = divisors.filter((d) => d <= wanted).pop() || divisors[0];
  const span = size * divisor; // world units of one tile
  const [left, top] = toWorld(0, 0);
  const [right, bottom] = toWorld(canvas.clientWidth, canvas.clientHeight);
  const columns = Math.ceil(state.world[0] / span);
  const rows = Math.ceil(state.world[1] / span);
  for (let row = Math.max(0, Math.floor(top / span)); row <= Math.min(rows - 1, Math.floor(bottom / span)); row++) {
    for (let column = Math.max(0, Math.floor(left / span)); column <= Math.min(columns - 1, Math.floor(right / span)); column++) {
      const name = `${divisor}-${column}-${row}`;
      let image = tileImages.get(name);
      if (!image) {
        image = new Image();
        image.onload = draw;
        image.src = `tiles/${name}`;
        tileImages.set(name, image);
      }
      const [sx, sy] = toScreen(column * span, row * span);
      if (image.complete && image.naturalWidth) context.drawImage(image, sx, sy, span * state.view.scale, span * state.view.scale);
    }
  }
}

// A parchment with the sextant's grid: a line every degree when there is room, else every ten.
function paintParchment() {
  const [x0, y0] = toScreen(0, 0);
  const [x1, y1] = toScreen(state.world[0], state.world[1]);
  context.fillStyle = '#e9dcb8';
  context.fillRect(x0, y0, x1 - x0, y1 - y0);
  const perLonDegree = 60 * 3632 / 15322;
  const perLatDegree = 60 * 2867 / 15118;
  const originX = 1323;
  const originY = 8562.855946983 * 2867 / 15118;
  const every = perLatDegree * state.view.scale >= 24 ? 1 : 10;
  context.lineWidth = 1;
  context.font = '11px sans-serif';
  context.fillStyle = '#7a6440';
  for (let degree = -Math.floor(originX / perLonDegree); originX + degree * perLonDegree <= 5120; degree++) {
    if (degree % every) continue;
    const [sx] = toScreen(originX + degree * perLonDegree, 0);
    context.strokeStyle = degree % 10 ? 'rgba(122,100,64,0.25)' : 'rgba(122,100,64,0.6)';
    context.beginPath(); context.moveTo(Math.round(sx) + 0.5, y0); context.lineTo(Math.round(sx) + 0.5, y1); context.stroke();
    const folded = degree > 180 ? `${360 - degree}°W` : degree < 0 ? `${-degree}°W` : degree ? `${degree}°E` : '0°';
    context.fillText(folded, sx + 3, Math.max(y0, 0) + 12);
  }
  for (let degree = -Math.floor(originY / perLatDegree); originY + degree * perLatDegree <= state.world[1]; degree++) {
    if (degree % every) continue;
    const [, sy] = toScreen(0, originY + degree * perLatDegree);
    context.strokeStyle = degree % 10 ? 'rgba(122,100,64,0.25)' : 'rgba(122,100,64,0.6)';
    context.beginPath(); context.moveTo(x0, Math.round(sy) + 0.5); context.lineTo(x1, Math.round(sy) + 0.5); context.stroke();
    context.fillText(degree < 0 ? `${-degree}°N` : degree ? `${degree}°S` : '0°', Math.max(x0, 0) + 3, sy - 3);
  }
}

function paintMarks(members) {
  context.font = 'italic 12px sans-serif';
  for (const member of members) {
    if (!member.mark) continue;
    const [sx, sy] = toScreen(member.mark[0], member.mark[1]);
    context.fillStyle = '#c0392b';
    context.beginPath();
    context.moveTo(sx, sy - 7); context.lineTo(sx + 6, sy); context.lineTo(sx, sy + 7); context.lineTo(sx - 6, sy);
    context.fill();
    label(String(member.mark[2] || `${member.nick}'s mark`), sx + 9, sy + 4, '#ffe0d8');
  }
}

function paintTrails(members) {
  for (const member of members) {
    if (!member.pos || !member.trail || member.trail.length === 0) continue;
    const points = [member.pos, ...member.trail].map(([x, y]) => toScreen(x, y));
    for (let i = 1; i < points.length; i++) {
      context.strokeStyle = `rgba(40, 90, 200, ${0.8 - i * 0.13})`;
      context.lineWidth = 2;
      context.beginPath(); context.moveTo(...points[i - 1]); context.lineTo(...points[i]); context.stroke();
    }
  }
}

function paintMembers(members) {
  context.font = 'bold 13px sans-serif';
  for (const member of members) {
    if (!member.pos || (member.pos[0] === 0 && member.pos[1] === 0)) continue;
    const [sx, sy] = toScreen(member.pos[0], member.pos[1]);
    const own = member.nick === state.nick;
    context.fillStyle = own ? '#ffd400' : member.nick === state.follow ? '#00e0ff' : '#ff3030';
    context.strokeStyle = '#000';
    context.lineWidth = 1.5;
    context.beginPath(); context.arc(sx, sy, 5, 0, 2 * Math.PI); context.fill(); context.stroke();
    label(member.nick, sx + 8, sy + 4, '#ffffff');
  }
}

// Text with a dark outline, readable on any background; canvas text is never markup.
function label(text, x, y, colour) {
  context.lineWidth = 3;
  context.strokeStyle = 'rgba(0,0,0,0.85)';
  context.strokeText(text, x, y);
  context.fillStyle = colour;
  context.fillText(text, x, y);
}

start();
