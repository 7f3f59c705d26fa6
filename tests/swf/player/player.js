// Shows an SWF movie in headless Chromium through Ruffle (canvas renderer),
// served from 127.0.0.1, and checks pixels of a screenshot at the places
// where the SWF writer's demo movie draws its pictures.
//
// Usage: node player.js movie.swf outputDir
// Exit status 0 when every check passes; the last screenshot is kept as
// outputDir/screenshot.png either way.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");

const [movie, outDir] = process.argv.slice(2);
if (!movie || !outDir) {
  console.error("usage: node player.js movie.swf outputDir");
  process.exit(2);
}
const ruffleDir = path.dirname(require.resolve("@ruffle-rs/ruffle/package.json"));

const page = `<!doctype html>
<html><head><meta charset="utf-8">
<style>html, body { margin: 0; padding: 0; background: #000; }
#player { width: 400px; height: 300px; display: block; }</style>
<script>
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
  preferredRenderer: "canvas", autoplay: "on", unmuteOverlay: "hidden", splashScreen: false,
  letterbox: "off", contextMenu: "off", polyfills: false, showSwfDownload: false,
  warnOnUnsupportedContent: false, logLevel: "warn"
};
window.addEventListener("DOMContentLoaded", () => {
  const player = window.RufflePlayer.newest().createPlayer();
  player.id = "player";
  document.body.appendChild(player);
  player.ruffle().load("/movie.swf");
});
</script>
<script src="/ruffle/ruffle.js"></script>
</head><body></body></html>`;

const types = { ".js": "text/javascript", ".wasm": "application/wasm", ".map": "application/json" };

function serve(req, res) {
  const url = decodeURIComponent(req.url.split("?")[0]);
  let file = null, type = "text/html";
  if (url === "/") {
    res.writeHead(200, { "Content-Type": type });
    return res.end(page);
  }
  if (url === "/movie.swf") {
    file = movie;
    type = "application/x-shockwave-flash";
  } else if (url.startsWith("/ruffle/")) {
    const name = path.basename(url); // the package's files are all at its top
    file = path.join(ruffleDir, name);
    type = types[path.extname(name)] || "application/octet-stream";
  }
  if (!file || !fs.existsSync(file)) {
    res.writeHead(404);
    return res.end();
  }
  res.writeHead(200, { "Content-Type": type });
  fs.createReadStream(file).pipe(res);
}

// Expected colours: [x, y, r, g, b, tolerance, what]
const checks = [
  [70, 60, 220, 30, 30, 16, "solid red rectangle"],
  [170, 60, 13, 13, 242, 30, "linear gradient, blue end"],
  [260, 60, 128, 128, 128, 30, "linear gradient, middle"],
  [350, 60, 242, 242, 13, 30, "linear gradient, yellow end"],
  [20, 190, 0, 160, 0, 30, "green outline, left edge"],
  [70, 140, 0, 160, 0, 30, "green outline, top edge"],
  [70, 190, 255, 255, 255, 10, "inside the outline: background"],
  [350, 190, 255, 128, 0, 30, "radial gradient, centre"],
  [168, 156, 255, 0, 0, 20, "PNG bitmap, opaque red half"],
  [260, 190, 32, 80, 224, 24, "JPEG bitmap in the movie clip"],
  [390, 290, 255, 255, 255, 10, "background"],
];

function judge(pixels) {
  const failures = [];
  checks.forEach(([x, y, r, g, b, tol, what], i) => {
    const [pr, pg, pb] = pixels[i];
    if (Math.abs(pr - r) > tol || Math.abs(pg - g) > tol || Math.abs(pb - b) > tol)
      failures.push(`${what} at (${x}, ${y}): got (${pr}, ${pg}, ${pb}), expected (${r}, ${g}, ${b}) ±${tol}`);
  });
  // The linear gradient's red rises from left to right; the disc gets bluer outwards.
  const ramp = pixels.slice(checks.length, checks.length + 5).map((p) => p[0]);
  if (!ramp.every((v, i) => i === 0 || v > ramp[i - 1]))
    failures.push(`linear gradient red along y = 60 does not rise: ${ramp.join(", ")}`);
  // Half-transparent green over white. The file's pixel is premultiplied,
  // (0, 128, 0, 128), which composites to (128, 255, 128); Ruffle's canvas
  // renderer takes it as unpremultiplied and shows (128, 191, 128). Either
  // way: a light green whose red and blue show half the white background.
  const [gr, gg, gb] = pixels[checks.length + 6];
  if (!(Math.abs(gr - 128) <= 24 && Math.abs(gb - 128) <= 24 && gg >= 180))
    failures.push(`PNG bitmap, half-transparent green half at (184, 156): got (${gr}, ${gg}, ${gb})`);
  const rim = pixels[checks.length + 5];
  if (!(rim[2] > rim[0]))
    failures.push(`radial gradient near the rim (376, 190) is not navy: (${rim.join(", ")})`);
  return failures;
}

const extraPoints = [[170, 60], [215, 60], [260, 60], [305, 60], [350, 60], [376, 190], [184, 156]];

async function main() {
  const server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tavu-swf-chromium-"));
  let context = null;
  let failures = ["the movie was never shown"];
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: "/usr/bin/chromium",
      headless: true,
      viewport: { width: 400, height: 300 },
      deviceScaleFactor: 1,
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--autoplay-policy=no-user-gesture-required"],
    });
    const tab = context.pages()[0] || (await context.newPage());
    const messages = [];
    tab.on("console", (m) => { if (m.type() === "error") messages.push(`error: ${m.text()}`); });
    tab.on("response", (r) => { if (r.status() >= 400) messages.push(`${r.status()} for ${r.url()}`); });
    tab.on("pageerror", (e) => messages.push(`page error: ${e.message}`));
    await tab.goto(base);
    const points = checks.map(([x, y]) => [x, y]).concat(extraPoints);
    const deadline = Date.now() + 60000;
    while (Date.now() < deadline) {
      await tab.waitForTimeout(1000);
      const shot = await tab.screenshot({ path: path.join(outDir, "screenshot.png") });
      // Decode the screenshot in the page itself: no image library needed here.
      const pixels = await tab.evaluate(async ({ data, points }) => {
        const img = new Image();
        img.src = "data:image/png;base64," + data;
        await img.decode();
        const c = document.createElement("canvas");
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext("2d", { willReadFrequently: true });
        g.drawImage(img, 0, 0);
        return points.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3)));
      }, { data: shot.toString("base64"), points });
      failures = judge(pixels);
      if (failures.length === 0)
        break;
    }
    if (failures.length)
      messages.forEach((m) => console.log(`player test: browser ${m}`));
  } finally {
    if (context)
      await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (failures.length) {
    failures.forEach((f) => console.log(`player test: ${f}`));
    console.log(`player test: FAILED (screenshot: ${path.join(outDir, "screenshot.png")})`);
    process.exit(1);
  }
  console.log(`player test: ${checks.length + 3} pixel checks passed`);
}

main().catch((e) => {
  console.log(`player test: ${e.stack || e}`);
  process.exit(1);
});
