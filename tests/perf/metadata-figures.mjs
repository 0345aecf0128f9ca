// Figures of names from photos' metadata on the real program, in one run:
//   - 10,000 camera-like JPEGs (copies of three photos, each copy with a
//     DateTimeOriginal of its own) imported; a naming template with the taken
//     time and the camera model put into the template field, to the table
//     showing the new names, the metadata read (the preview shows a pass's
//     names only once it has named every file), beside
//     `exiftool -T -DateTimeOriginal -Model` over the same folder;
//   - the page's JS heap that the read metadata keeps, per file, beyond the
//     values themselves;
//   - a keystroke in the template once the metadata is read, beside the same
//     keystroke in a template of the same kind that reads no metadata.
// Each round opens the batch page afresh, so that nothing read in the round
// before is kept. At the end the names are executed and checked on disk.
//
// Usage: node tests/perf/metadata-figures.mjs [count]   (needs DISPLAY, a build,
// ffmpeg and exiftool). QUORREL_FIGURES_ROUNDS (3) rounds; QUORREL_FIGURES_BINARY
// and QUORREL_FIGURES_PROFILE as for batch-page-figures.mjs.
import { execFileSync, execSync } from 'node:child_process'
import { mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, sleep, testHost, waitFor } from '../e2e/harness.mjs'
import {
  armFigure,
  clickByText,
  figureMs,
  keystrokeTimes,
  median,
  startProfile,
  timeCommand,
  toggleRule,
} from './figure-tools.mjs'

const binary = process.env.QUORREL_FIGURES_BINARY ?? testHost
const rounds = Number(process.env.QUORREL_FIGURES_ROUNDS ?? 3)
const count = Number(process.argv[2] ?? 10000)

// Letters that no name holds before they are typed.
const KEYS = 'xyzwv'
const TEMPLATE_FIELD = 'input[placeholder^="输入命名模板"]'
const TAKEN_TEMPLATE = '<date.taken:YYYYMMDD_HHmmss>_<model>'
// The same kind of template with no metadata head: a date and a text of the file's own.
const MODIFY_TEMPLATE = '<date.modify:YYYYMMDD_HHmmss>_<name>'
const CAMERAS = [
  { make: 'Canon', model: 'Canon EOS R5' },
  { make: 'NIKON CORPORATION', model: 'NIKON Z 6_2' },
  { make: 'SONY', model: 'ILCE-7M3' },
]
// Photo i was taken at FIRST_TAKEN + i × 61 s, so every name differs; it was
// last modified 30 days earlier, also a minute and a second after the one
// before, so that the modify template writes a time of each file's own too.
const FIRST_TAKEN = Date.UTC(2024, 0, 20, 8, 0, 0) / 1000
const PLACEHOLDER_TAKEN = '2024:01:20 15:30:22'

const photoName = (i) => `IMG_${String(i).padStart(5, '0')}.jpg`

/** The name the taken template gives photo i: its taken time's digits as they stand, and its camera. */
function takenName(i) {
  const t = new Date((FIRST_TAKEN + i * 61) * 1000).toISOString()
  const digits = t.slice(0, 10).replaceAll('-', '') + '_' + t.slice(11, 19).replaceAll(':', '')
  return `${digits}_${CAMERAS[i % CAMERAS.length].model}.jpg`
}

/**
 * A folder of `count` JPEGs of 1024 × 768 with EXIF and a thumbnail, as
 * scripts/bench-read-metadata makes them, from three cameras; each copy has
 * its own DateTimeOriginal, written over the placeholder time in its bytes.
 */
function makePhotos() {
  const folder = mkdtempSync(join(tmpdir(), `quorrel-metadata-figures-${count}-`))
  const work = mkdtempSync(join(tmpdir(), 'quorrel-metadata-work-'))
  const run = (command, args) => execFileSync(command, args, { cwd: work, stdio: 'inherit' })
  run('ffmpeg', [
    ...['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=1024x768:rate=1'],
    ...['-frames:v', '1', '-q:v', '3', 'photo.jpg'],
  ])
  run('ffmpeg', ['-loglevel', 'error', '-i', 'photo.jpg', '-vf', 'scale=160:120', 'thumb.jpg'])
  CAMERAS.forEach(({ make, model }, k) => {
    run('cp', ['photo.jpg', `camera${k}.jpg`])
    run('exiftool', [
      '-q',
      '-overwrite_original',
      `-Make=${make}`,
      `-Model=${model}`,
      `-DateTimeOriginal=${PLACEHOLDER_TAKEN}`,
      '-CreateDate=2024:01:20 15:30:23',
      '-OffsetTimeOriginal=+08:00',
      '-ExposureTime=1/125',
      '-FNumber=4',
      '-ISO=200',
      '-FocalLength=50',
      '-Orientation#=1',
      '-ThumbnailImage<=thumb.jpg',
      `camera${k}.jpg`,
    ])
  })
  // One Perl process writes them all.
  const perl = `
    use POSIX qw(strftime);
    my ($folder, $count, $first, $placeholder, @cameras) = @ARGV;
    my @bytes = map { local $/; open my $f, '<:raw', $_ or die "$_: $!"; scalar <$f> } @cameras;
    for my $b (@bytes) { my $n = () = $b =~ /\\Q$placeholder\\E/g; die "placeholder found $n times\\n" if $n != 1 }
    for my $i (0 .. $count - 1) {
      my $copy = $bytes[$i % @bytes];
      my $taken = strftime('%Y:%m:%d %H:%M:%S', gmtime($first + $i * 61));
      $copy =~ s/\\Q$placeholder\\E/$taken/;
      my $name = sprintf('%s/IMG_%05d.jpg', $folder, $i);
      open my $out, '>:raw', $name or die "$!\\n";
      print $out $copy;
      close $out or die "$!\\n";
      my $modified = $first - 86400 * 30 + $i * 61;
      utime $modified, $modified, $name or die "$!\\n";
    }`
  execFileSync('perl', [
    '-e',
    perl,
    folder,
    String(count),
    String(FIRST_TAKEN),
    PLACEHOLDER_TAKEN,
    ...CAMERAS.map((_, k) => join(work, `camera${k}.jpg`)),
  ])
  rmSync(work, { recursive: true, force: true })
  execSync('sync')
  return folder
}

/** The page's JS heap in bytes, after collecting what can be collected. */
async function heapUsed(page) {
  const session = await page.createCDPSession()
  try {
    for (let i = 0; i < 3; i++) {
      await session.send('HeapProfiler.collectGarbage')
      await sleep(200)
    }
    return (await session.send('Runtime.getHeapUsage')).usedSize
  } finally {
    await session.detach()
  }
}

/**
 * Puts `template` into the template field at once, as a paste does, and
 * measures in the page's own clock the time from the input to the first frame
 * whose table shows the first row's name under it, with no pass in progress.
 * `named` is the source of a function that runs in the page and tells whether
 * a photo's new name is the template's, from its old name and the new one.
 */
async function templateToTable(page, template, named, label) {
  const field = await page.$(TEMPLATE_FIELD)
  await field.click()
  await page.keyboard.down('Control')
  await page.keyboard.press('a')
  await page.keyboard.up('Control')
  await sleep(300)
  await armFigure(page, {
    event: 'input',
    shown: `() => {
      const named = ${named}
      const cells = document.querySelectorAll('.file-list-container .el-table__body tr:first-child td')
      return (
        cells.length > 3 &&
        named(cells[2].textContent.trim(), cells[3].textContent.trim()) &&
        document.querySelector('.pass-progress') === null
      )
    }`,
  })
  const profiler = await startProfile(page)
  await page.keyboard.sendCharacter(template)
  const ms = await figureMs(page)
  await profiler?.stop(label)
  return ms
}

// In the page: whether a new name is the one each template gives the photo.
const takenNamed = `(name, shown) => {
  const i = Number(name.slice(4, 9))
  const t = new Date((${FIRST_TAKEN} + i * 61) * 1000).toISOString()
  const digits = t.slice(0, 10).replaceAll('-', '') + '_' + t.slice(11, 19).replaceAll(':', '')
  const models = ${JSON.stringify(CAMERAS.map((c) => c.model))}
  return shown === digits + '_' + models[i % models.length] + '.jpg'
}`
// The modification times are the copies' own: the shape, and the old name at the end.
const modifyNamed = `(name, shown) => /^\\d{8}_\\d{6}_/.test(shown) && shown.endsWith('_' + name)`
// A template that reads nothing but the name, to start a turn of keys from.
const PLAIN_TEMPLATE = 'plain_<name>'
const plainNamed = `(name, shown) => shown === 'plain_' + name`

/** The bytes of one photo's metadata values as the page holds them: text at 2 bytes a character, numbers at 8. */
function valueBytes(i) {
  const camera = CAMERAS[i % CAMERAS.length]
  const texts = 'YYYY-MM-DDTHH:mm:ss'.length + camera.make.length + camera.model.length
  return texts * 2 + 2 * 8 // width and height
}

async function round(page, n, r) {
  await clickByText(page, 'li', '批量重命名')
  await page.waitForSelector('.batch-rename-card')
  await sleep(1500)
  await toggleRule(page, '全新命名')
  await templateToTable(page, MODIFY_TEMPLATE, modifyNamed, `modify-${n}`)
  await sleep(1000)
  const before = await heapUsed(page)

  r.templateMs.push(await templateToTable(page, TAKEN_TEMPLATE, takenNamed, `taken-${n}`))
  await sleep(1000)
  const after = await heapUsed(page)
  // The new names differ in length between the two templates; that is no metadata.
  let namesDelta = 0
  let values = 0
  for (let i = 0; i < count; i++) {
    values += valueBytes(i)
    namesDelta += (takenName(i).length - 'YYYYMMDD_HHmmss_'.length - photoName(i).length) * 2
  }
  r.heapPerFile.push((after - before - values - namesDelta) / count)
  r.heapDelta.push(after - before)
  r.values = values / count

  // Keystrokes, the metadata template and the other one by turns, which goes
  // first changing from turn to turn. Each turn starts from its template's own
  // pass and a quiet second, so that neither pays alone for what came before
  // (the collections forced for the heap's figure above make the engine grow
  // its heap again during the next few passes).
  const kinds = {
    taken: { template: TAKEN_TEMPLATE, named: takenNamed, times: r.takenKeyMs },
    modify: { template: MODIFY_TEMPLATE, named: modifyNamed, times: r.modifyKeyMs },
  }
  // Keys typed right after those collections are counted for neither.
  await templateToTable(page, PLAIN_TEMPLATE, plainNamed, `plain-warm-${n}`)
  await keystrokeTimes(page, [...KEYS], TEMPLATE_FIELD)
  for (let turn = 0; turn < 2; turn++) {
    const order = (n + turn) % 2 === 0 ? ['taken', 'modify'] : ['modify', 'taken']
    for (const kind of order) {
      const { template, named, times } = kinds[kind]
      // The table changes only with the template: from a plain one, to this.
      await templateToTable(page, PLAIN_TEMPLATE, plainNamed, `plain-${kind}-${n}-${turn}`)
      await templateToTable(page, template, named, `${kind}-reset-${n}-${turn}`)
      await sleep(1000)
      times.push(
        ...(await keystrokeTimes(page, [...KEYS], TEMPLATE_FIELD, `keys-${kind}-${n}-${turn}`)),
      )
    }
  }
}

function exiftoolMs(folder) {
  return timeCommand(`exiftool -q -T -DateTimeOriginal -Model '${folder}' > /dev/null`, folder)
}

async function measure() {
  console.log(`making ${count} photos…`)
  const folder = makePhotos()
  const r = { templateMs: [], heapPerFile: [], heapDelta: [], takenKeyMs: [], modifyKeyMs: [] }
  const exiftool = []
  exiftoolMs(folder) // warms the cache as the import does for the program
  const app = await startApp({ dialogAnswers: [[folder]], binary })
  try {
    const { page } = app
    await clickByText(page, 'li', '批量重命名')
    await page.waitForSelector('.batch-rename-card')
    await sleep(1500)
    await clickByText(page, 'button', '选择文件夹')
    await waitFor('the import', () =>
      page.evaluate((count) => window.__toastLog.includes(`成功导入 ${count} 个文件`), count),
    )
    await sleep(1500)
    for (let n = 1; n <= rounds; n++) {
      // exiftool by turns with the program's rounds, so that both meet the machine alike.
      exiftool.push(exiftoolMs(folder))
      await round(page, n, r)
      console.log(
        `  round ${n}: template → table ${Math.round(r.templateMs.at(-1))} ms, ` +
          `exiftool ${Math.round(exiftool.at(-1))} ms, ` +
          `heap ${Math.round(r.heapPerFile.at(-1))} B a file beyond the values`,
      )
      await clickByText(page, 'li', '首页')
      await sleep(1500)
    }
    exiftool.push(exiftoolMs(folder))

    // The names shown are the names given: execute them and look at the folder.
    await clickByText(page, 'li', '批量重命名')
    await page.waitForSelector('.batch-rename-card')
    await sleep(1500)
    await toggleRule(page, '全新命名')
    await templateToTable(page, TAKEN_TEMPLATE, takenNamed, 'taken-execute')
    await sleep(1000)
    await clickByText(page, 'button', '执行')
    await waitFor(
      'the renames',
      () => page.evaluate(() => window.__toastLog.some((t) => t.includes('重命名完成'))),
      120000,
    )
    const onDisk = new Set(readdirSync(folder))
    r.renamedAsShown = Array.from({ length: count }, (_, i) => takenName(i)).filter((name) =>
      onDisk.has(name),
    ).length
  } finally {
    await app.close()
    rmSync(folder, { recursive: true, force: true })
  }
  r.exiftoolMs = exiftool
  return r
}

const spread = (values) =>
  `${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))}`.padStart(13)
const ms = (n) => `${Math.round(n)} ms`.padStart(9)
const line = (label, ours, peerLabel, peer) =>
  console.log(
    `  ${label.padEnd(40)}${ms(median(ours))} (${spread(ours)})   ${peerLabel.padEnd(30)}` +
      `${ms(median(peer))} (${spread(peer)})   ${(median(ours) / median(peer)).toFixed(3)}×`,
  )

const r = await measure()
console.log(`\n${count} JPEG photos in one folder, ${rounds} rounds (median, min–max)`)
line('template → table, metadata read', r.templateMs, 'exiftool -T -DateTimeOriginal', r.exiftoolMs)
line('keystroke → table, taken template', r.takenKeyMs, 'the same, modify template', r.modifyKeyMs)
console.log(
  `  heap kept for metadata: ${Math.round(median(r.heapPerFile))} B a file beyond the values ` +
    `(${spread(r.heapPerFile).trim()}; values ${Math.round(r.values)} B a file, ` +
    `heap grew ${(median(r.heapDelta) / 1024 / 1024).toFixed(2)} MiB)`,
)
console.log(`  executed: ${r.renamedAsShown} of ${count} photos carry the names shown`)
