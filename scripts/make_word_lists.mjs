// Writes txt_files/names.txt and txt_files/positions.txt, the seeder's word lists, from the
// person data of the MIT-licensed @faker-js/faker package (made with version 10.6.0).
//
// Usage: node scripts/make_word_lists.mjs FOLDER
// where FOLDER holds node_modules/@faker-js/faker, e.g. after
//   mkdir /tmp/faker && cd /tmp/faker && npm install @faker-js/faker@10.6.0
//
// A fixed seed makes every run write the same lists.

import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const SEED = 20240501;
const NAME_COUNT = 10000;
const POSITION_COUNT = 1500;

const folder = process.argv[2];
if (!folder) {
    console.error("usage: node scripts/make_word_lists.mjs FOLDER-WITH-node_modules");
    process.exit(2);
}

const require = createRequire(join(folder, "package.json"));
const { faker } = await import(pathToFileURL(require.resolve("@faker-js/faker")).href);

function lines(count, make) {
    const out = [];
    for (let i = 0; i < count; ++i) {
        // One entry per line: a value must never carry a line break of its own.
        out.push(make().replace(/[\r\n]+/g, " ").trim());
    }
    return out.join("\n") + "\n";
}

faker.seed(SEED);
const names = lines(NAME_COUNT, () => faker.person.fullName());
faker.seed(SEED + 1);
const positions = lines(POSITION_COUNT, () => faker.person.jobTitle());

const target = join(dirname(fileURLToPath(import.meta.url)), "..", "txt_files");
writeFileSync(join(target, "names.txt"), names);
writeFileSync(join(target, "positions.txt"), positions);
console.log(`names.txt: ${NAME_COUNT} lines, positions.txt: ${POSITION_COUNT} lines`);
