// Builds the map's vector-tile archive (PMTiles v3) from open geodata installed by npm:
// land and country borders of Natural Earth (world-atlas), plus the places of a gazetteer.
//
//   node build_tiles.mjs --out iran.pmtiles [--places places.json]
//
// Layers: "earth" (land polygons), "boundaries" (borders between countries), "places" (points).
// Tiles cover the map's maximum bounds from zoom 0 to 8; the map over-zooms beyond that.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {createRequire} from 'node:module';

import * as topojson from 'topojson-client';
import GeoJSONVT from 'geojson-vt';
import vtpbf from 'vt-pbf';
import {PMTiles, zxyToTileId} from 'pmtiles';

const require = createRequire(import.meta.url);
const BOUNDS = {west: 43, south: 23, east: 65, north: 41.5};
const MIN_ZOOM = 0;
const MAX_ZOOM = 8;
const ATTRIBUTION = 'Natural Earth';

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  if (!args.out) throw new Error('--out is required');
  return args;
}

function readAtlas(name) {
  return JSON.parse(fs.readFileSync(require.resolve(`world-atlas/${name}`), 'utf8'));
}

function layers(placesFile) {
  const land = readAtlas('land-10m.json');
  const countries = readAtlas('countries-10m.json');
  const earth = topojson.feature(land, land.objects.land);
  // Shared arcs only: borders between two countries, not coastlines.
  const borders = topojson.mesh(countries, countries.objects.countries, (a, b) => a !== b);
  const result = {
    earth: {type: 'FeatureCollection', features: earth.features ?? [earth]},
    boundaries: {type: 'FeatureCollection', features: [{type: 'Feature', properties: {kind: 'country'}, geometry: borders}]},
  };
  if (placesFile) {
    const places = JSON.parse(fs.readFileSync(placesFile, 'utf8'));
    result.places = {
      type: 'FeatureCollection',
      features: places.map((p) => ({
        type: 'Feature',
        properties: {id: p.id, kind: p.kind ?? 'place'},
        geometry: {type: 'Point', coordinates: [p.lng, p.lat]},
      })),
    };
  }
  return result;
}

function tileRange(z) {
  const n = 2 ** z;
  const x = (lng) => Math.floor(((lng + 180) / 360) * n);
  const y = (lat) => {
    const r = (lat * Math.PI) / 180;
    return Math.floor(((1 - Math.log(Math.tan(r) + 1 / Math.cos(r)) / Math.PI) / 2) * n);
  };
  return {x0: x(BOUNDS.west), x1: Math.min(n - 1, x(BOUNDS.east)), y0: y(BOUNDS.north), y1: Math.min(n - 1, y(BOUNDS.south))};
}

function writeVarint(out, value) {
  // Tile ids stay far below 2^53 at these zooms, so plain arithmetic is exact.
  while (value >= 0x80) {
    out.push((value % 0x80) | 0x80);
    value = Math.floor(value / 0x80);
  }
  out.push(value);
}

function serializeDirectory(entries) {
  const out = [];
  writeVarint(out, entries.length);
  let lastId = 0;
  for (const e of entries) {
    writeVarint(out, e.tileId - lastId);
    lastId = e.tileId;
  }
  for (const e of entries) writeVarint(out, e.runLength);
  for (const e of entries) writeVarint(out, e.length);
  entries.forEach((e, i) => {
    const prev = entries[i - 1];
    if (i > 0 && e.offset === prev.offset + prev.length) writeVarint(out, 0);
    else writeVarint(out, e.offset + 1);
  });
  return Buffer.from(out);
}

function header(fields) {
  const b = Buffer.alloc(127);
  b.write('PMTiles', 0, 'latin1');
  b.writeUInt8(3, 7);
  const u64 = [fields.rootOffset, fields.rootLength, fields.metadataOffset, fields.metadataLength,
    fields.leafOffset, 0, fields.tileDataOffset, fields.tileDataLength,
    fields.addressedTiles, fields.tileEntries, fields.tileContents];
  u64.forEach((v, i) => b.writeBigUInt64LE(BigInt(v), 8 + i * 8));
  b.writeUInt8(1, 96);   // clustered
  b.writeUInt8(2, 97);   // internal compression: gzip
  b.writeUInt8(2, 98);   // tile compression: gzip
  b.writeUInt8(1, 99);   // tile type: Mapbox vector tile
  b.writeUInt8(MIN_ZOOM, 100);
  b.writeUInt8(MAX_ZOOM, 101);
  const e7 = (deg) => Math.round(deg * 1e7);
  b.writeInt32LE(e7(BOUNDS.west), 102);
  b.writeInt32LE(e7(BOUNDS.south), 106);
  b.writeInt32LE(e7(BOUNDS.east), 110);
  b.writeInt32LE(e7(BOUNDS.north), 114);
  b.writeUInt8(5, 118);
  b.writeInt32LE(e7(51.389), 119);
  b.writeInt32LE(e7(35.6892), 123);
  return b;
}

function buildArchive(sources) {
  const indexes = Object.fromEntries(Object.entries(sources).map(([name, data]) =>
    [name, new GeoJSONVT(data, {maxZoom: MAX_ZOOM, indexMaxZoom: 4, tolerance: 3, extent: 4096, buffer: 64})]));
  const tiles = [];
  for (let z = MIN_ZOOM; z <= MAX_ZOOM; ++z) {
    const r = tileRange(z);
    for (let x = r.x0; x <= r.x1; ++x) {
      for (let y = r.y0; y <= r.y1; ++y) {
        const found = {};
        for (const [name, index] of Object.entries(indexes)) {
          const tile = index.getTile(z, x, y);
          if (tile && tile.features.length) found[name] = tile;
        }
        if (!Object.keys(found).length) continue;
        const mvt = vtpbf.fromGeojsonVt(found, {version: 2, extent: 4096});
        tiles.push({tileId: zxyToTileId(z, x, y), data: zlib.gzipSync(Buffer.from(mvt), {level: 9})});
      }
    }
  }
  tiles.sort((a, b) => a.tileId - b.tileId);

  // Equal tiles (open land far from any coast) are stored once; neighbours in tile-id order
  // share one entry through its run length.
  const entries = [];
  const offsets = new Map();
  const blobs = [];
  let dataLength = 0;
  for (const t of tiles) {
    const key = t.data.toString('base64');
    let offset = offsets.get(key);
    if (offset === undefined) {
      offset = dataLength;
      offsets.set(key, offset);
      blobs.push(t.data);
      dataLength += t.data.length;
    }
    const last = entries[entries.length - 1];
    if (last && last.offset === offset && last.tileId + last.runLength === t.tileId) {
      last.runLength += 1;
    } else {
      entries.push({tileId: t.tileId, offset, length: t.data.length, runLength: 1});
    }
  }

  const root = zlib.gzipSync(serializeDirectory(entries), {level: 9});
  if (127 + root.length > 16384) throw new Error('root directory too large; leaf directories are not written');
  const metadata = zlib.gzipSync(Buffer.from(JSON.stringify({
    name: 'iran',
    format: 'pbf',
    attribution: ATTRIBUTION,
    vector_layers: Object.keys(sources).map((id) => ({id, fields: {}, minzoom: MIN_ZOOM, maxzoom: MAX_ZOOM})),
  })));
  const rootOffset = 127;
  const metadataOffset = rootOffset + root.length;
  const tileDataOffset = metadataOffset + metadata.length;
  const head = header({
    rootOffset, rootLength: root.length, metadataOffset, metadataLength: metadata.length,
    leafOffset: tileDataOffset, tileDataOffset, tileDataLength: dataLength,
    addressedTiles: tiles.length, tileEntries: entries.length, tileContents: blobs.length,
  });
  return {bytes: Buffer.concat([head, root, metadata, ...blobs]), tiles: tiles.length, contents: blobs.length};
}

// Reads the archive back with the pmtiles reader the map page uses.
async function verify(bytes) {
  const source = {
    getKey: () => 'archive',
    getBytes: async (offset, length) => {
      const slice = bytes.subarray(offset, offset + length);
      return {data: slice.buffer.slice(slice.byteOffset, slice.byteOffset + slice.byteLength)};
    },
  };
  const archive = new PMTiles(source);
  const h = await archive.getHeader();
  if (h.specVersion !== 3 || h.maxZoom !== MAX_ZOOM) throw new Error('header does not read back');
  const r = tileRange(6);
  let found = 0;
  for (let x = r.x0; x <= r.x1; ++x) {
    for (let y = r.y0; y <= r.y1; ++y) if (await archive.getZxy(6, x, y)) found += 1;
  }
  if (!found) throw new Error('no tile of zoom 6 reads back');
  const tehran = await archive.getZxy(8, 164, 102);
  if (!tehran) throw new Error('the tile of Tehran does not read back');
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const archive = buildArchive(layers(args.places));
  await verify(archive.bytes);
  fs.mkdirSync(path.dirname(path.resolve(args.out)), {recursive: true});
  const tmp = `${args.out}.tmp`;
  fs.writeFileSync(tmp, archive.bytes);
  fs.renameSync(tmp, args.out);
  console.log(`${path.basename(fileURLToPath(import.meta.url))}: ${args.out}: ${archive.tiles} tiles, ` +
              `${archive.contents} distinct, ${archive.bytes.length} bytes`);
}

main().catch((e) => {
  console.error(`build_tiles: ${e.stack ?? e}`);
  process.exit(1);
});
