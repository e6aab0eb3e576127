// Opens facetor's HTML pages in Debian's chromium, headless, with WebGL through SwiftShader,
// from their file:// address with every request that is neither file: nor data: refused, and
// checks what a user sees: every material's color on screen, the facts, one button per
// viewpoint (and pressing another one changes the picture), the rotation and scale box toggles.
//
//   node page_test.js [--shots DIR] PAGE.html:DOCUMENT.x3d...
//   node page_test.js --docs OUT.png [--viewpoint NAME] PAGE.html
//
// Each page is copied alone into a folder of its own first: it must need nothing beside it.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const kChromium = process.env.FACETOR_CHROMIUM || '/usr/bin/chromium';
const kViewport = { width: 960, height: 600 };
// The pixels a material must have on screen in one of the pictures.
const kLeastPixels = 20;
// What a page needs before its picture settles: the runtime's start, a viewpoint's flight.
const kSettle = 2500;

// The materials of a document: DXF color -> diffuseColor.
function materials(x3d) {
  const text = fs.readFileSync(x3d, 'latin1');
  const found = new Map();
  const pattern = /<ProtoDeclare name='dxfColor(-?\d+)'>\s*<ProtoBody><Material [^>]*diffuseColor='([^']*)'/g;
  for (const m of text.matchAll(pattern)) found.set(m[1], m[2].trim().split(/\s+/).map(Number));
  return found;
}

// Decodes PNG screenshots in the browser itself (from data: addresses) and returns, per
// material, the pixels that match it in any of them, and the share of the picture that differs
// between the first two.
async function measure(decoder, pngs, colors) {
  return decoder.evaluate(async ({ shots, materials }) => {
    async function rgba(b64) {
      const image = new Image();
      image.src = 'data:image/png;base64,' + b64;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d', { willReadFrequently: true });
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height).data;
    }
    // A lit pixel of the material: its channels in the proportions of the diffuse color, as the
    // consumer checks count view3dscene's pixels.
    function matches(r, g, b, diffuse) {
      const top = Math.max(r, g, b);
      if (top < 60) return false;
      const scale = Math.max(...diffuse);
      if (scale <= 0) return false;
      return Math.abs(r / top - diffuse[0] / scale) < 0.08 &&
             Math.abs(g / top - diffuse[1] / scale) < 0.08 &&
             Math.abs(b / top - diffuse[2] / scale) < 0.08;
    }
    const pictures = [];
    for (const b64 of shots) pictures.push(await rgba(b64));
    const counts = {};
    for (const [color, diffuse] of materials) {
      counts[color] = pictures.map((p) => {
        let n = 0;
        for (let i = 0; i < p.length; i += 4) if (matches(p[i], p[i + 1], p[i + 2], diffuse)) ++n;
        return n;
      });
    }
    let changed = 0;
    if (pictures.length > 1) {
      const [a, b] = pictures;
      for (let i = 0; i < a.length; i += 4) {
        if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 30) ++changed;
      }
      changed /= a.length / 4;
    }
    return { counts, changed };
  }, { shots: pngs.map((png) => png.toString('base64')), materials: [...colors] });
}

async function launch() {
  return chromium.launch({
    executablePath: kChromium,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
}

// Opens `html` (a copy of it alone in a new folder) and returns the page, its refusals and errors.
async function open(browser, html, forDocs = false) {
  const alone = fs.mkdtempSync(path.join(os.tmpdir(), 'facetor-page-'));
  const copy = path.join(alone, path.basename(html));
  fs.copyFileSync(html, copy);
  const page = await browser.newPage({ viewport: kViewport });
  const seen = { refused: [], errors: [] };
  page.on('pageerror', (e) => seen.errors.push(e.message));
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file:') || url.startsWith('data:')) return route.continue();
    seen.refused.push(url);
    return route.abort();
  });
  await page.goto('file://' + copy);
  // A black stage, so that no pixel of the page's own grey counts as a grey material's.
  if (!forDocs) await page.addStyleTag({ content: 'main, x3d, x3d canvas { background: #000 !important; } .hint { display: none; }' });
  await page.waitForSelector('x3d canvas', { timeout: 30000 });
  await page.waitForTimeout(kSettle);
  return { page, seen };
}

async function press(page, name) {
  await page.getByRole('button', { name, exact: true }).click();
  await page.waitForTimeout(kSettle);
}

async function pressed(page, name) {
  return (await page.getByRole('button', { name, exact: true }).getAttribute('aria-pressed')) === 'true';
}

async function check(browser, decoder, html, x3d, shots) {
  const name = path.basename(html);
  const problems = [];
  const { page, seen } = await open(browser, html);
  const view = page.locator('main');

  const heading = await page.locator('h1').textContent();
  const facts = (await page.locator('.facts').innerText()).replace(/\s+/g, ' ');
  console.log(`${name}: "${heading}" ${facts}`);
  if (!/Triangles \d+/.test(facts) || !/Colors \d+/.test(facts) || !/Extents x /.test(facts)) {
    problems.push('the facts are incomplete');
  }

  const document = fs.readFileSync(x3d, 'latin1');
  const descriptions = [...document.matchAll(/<Viewpoint [^>]*description='"([^"]*)"'/g)].map((m) => m[1]);
  const buttons = await page.locator('#viewpoints button').allTextContents();
  console.log(`${name}: viewpoints ${buttons.join(', ')}`);
  if (buttons.join('|') !== descriptions.join('|')) problems.push(`viewpoint buttons ${buttons} for ${descriptions}`);
  const hasRotation = document.includes("<TimeSensor DEF='Clock'");
  const hasBox = document.includes("<Transform DEF='ScaleBox'");
  const toggles = await page.locator('#toggles button').allTextContents();
  const expected = [...(hasRotation ? ['Rotation'] : []), ...(hasBox ? ['Scale box'] : [])];
  if (toggles.join('|') !== expected.join('|')) problems.push(`toggles ${toggles} for ${expected}`);

  // The picture stands still without the rotation, and shows the drawing alone without the box.
  if (hasRotation) {
    await press(page, 'Rotation');
    if (await pressed(page, 'Rotation')) problems.push('the rotation toggle stays on');
  }
  if (hasBox) await press(page, 'Scale box');

  // Each material shows in the picture of one of the viewpoints.
  const shotsTaken = [await view.screenshot()];
  if (shots) fs.writeFileSync(path.join(shots, name.replace(/\.html$/, '-1.png')), await page.screenshot());
  for (let k = 1; k < buttons.length; ++k) {
    await press(page, buttons[k]);
    shotsTaken.push(await view.screenshot());
    if (shots) fs.writeFileSync(path.join(shots, name.replace(/\.html$/, `-${k + 1}.png`)), await page.screenshot());
    if (!(await pressed(page, buttons[k])) || (await pressed(page, buttons[0]))) {
      problems.push(`the button of "${buttons[k]}" is not the one shown as pressed`);
    }
  }
  const colors = materials(x3d);
  const { counts, changed } = await measure(decoder, shotsTaken, colors);
  for (const [color, diffuse] of colors) {
    const n = counts[color];
    console.log(`${name}: color ${color} (diffuseColor '${diffuse.join(' ')}'): ${n.join(' / ')} pixels`);
    if (Math.max(...n) < kLeastPixels) problems.push(`color ${color} has ${Math.max(...n)} pixels on screen`);
  }
  if (buttons.length > 1) {
    console.log(`${name}: "${buttons[1]}" changed ${(100 * changed).toFixed(1)}% of the picture`);
    if (changed < 0.02) problems.push(`pressing "${buttons[1]}" changed ${(100 * changed).toFixed(2)}% of the picture`);
  }

  if (seen.refused.length) problems.push(`requests beyond the file: ${seen.refused.join(' ')}`);
  if (seen.errors.length) problems.push(`script errors: ${seen.errors.join(' | ')}`);
  await page.close();
  for (const p of problems) console.log(`${name}: FAILED: ${p}`);
  return problems.length === 0;
}

// The README's picture: the page at a laptop's size from one viewpoint, the rotation stopped.
async function docs(browser, html, out, viewpoint) {
  const { page, seen } = await open(browser, html, true);
  await page.setViewportSize({ width: 1280, height: 800 });
  if (await page.getByRole('button', { name: 'Rotation', exact: true }).count()) await press(page, 'Rotation');
  if (viewpoint) await press(page, viewpoint);
  await page.screenshot({ path: out });
  await page.close();
  if (seen.refused.length || seen.errors.length) {
    console.log(`${html}: ${seen.refused.concat(seen.errors).join(' | ')}`);
    return false;
  }
  console.log(`page: wrote ${out}`);
  return true;
}

async function main(argv) {
  const browser = await launch();
  const decoder = await browser.newPage();
  let ok = true;
  try {
    if (argv[0] === '--docs') {
      const at = argv.indexOf('--viewpoint');
      const viewpoint = at >= 0 ? argv[at + 1] : null;
      const rest = argv.filter((a, k) => k > 1 && k !== at && k !== at + 1);
      ok = await docs(browser, rest[0], argv[1], viewpoint);
    } else {
      let shots = null;
      if (argv[0] === '--shots') {
        shots = argv[1];
        argv = argv.slice(2);
      }
      for (const pair of argv) {
        const [html, x3d] = pair.split(':');
        ok = (await check(browser, decoder, html, x3d, shots)) && ok;
      }
    }
  } finally {
    await browser.close();
  }
  return ok ? 0 : 1;
}

main(process.argv.slice(2)).then(
  (status) => process.exit(status),
  (error) => {
    console.error(error);
    process.exit(1);
  });
