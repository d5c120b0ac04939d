// Reads a JSON array of cases {p, f, t} (pattern and text as arrays of UTF-16 code units,
// f the flags among "i", "m", "s") and prints, for each, "error" when new RegExp throws, else
// every match as [start, end]: left to right, one unit further after an empty match.
const input = require('fs').readFileSync(0, 'utf8');
const units = (a) => {
  let s = '';
  for (const u of a) s += String.fromCharCode(u);
  return s;
};
const out = JSON.parse(input).map((c) => {
  let re;
  try {
    re = new RegExp(units(c.p), 'g' + c.f);
  } catch (e) {
    return 'error';
  }
  const text = units(c.t);
  const found = [];
  let m;
  while ((m = re.exec(text)) !== null) {
    found.push([m.index, m.index + m[0].length]);
    if (m[0].length === 0) re.lastIndex++;
  }
  return found;
});
process.stdout.write(JSON.stringify(out));
