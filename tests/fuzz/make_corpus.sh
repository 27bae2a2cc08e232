#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets from what qmpublish publishes for two small
# releases of a made-up client: the version files, the enciphered game information file, the
# install and patch descriptions, the patch history, the zip packages and the LZMA and marker
# containers inside them. Usage: make_corpus.sh QMPUBLISH OUT_DIR
set -euo pipefail
qmpublish=$(realpath "$1")
out=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two releases: 1.0.0 and 1.0.1, which changes one file slightly (a delta), one a lot (a
# container or a plain copy), adds one and deletes one.
mkdir -p "$work/v1/client/data" "$work/v2/client/data"
printf 'Gearhollow game client\n%.0s' {1..40} >"$work/v1/client/readme.txt"
head -c 3000 /dev/zero | tr '\0' 'a' >"$work/v1/client/data/level.dat"
printf 'sound bank one\n' >"$work/v1/client/data/old.bnk"
cp "$work/v1/client/readme.txt" "$work/v2/client/readme.txt"
printf 'one more line\n' >>"$work/v2/client/readme.txt"
seq 1 400 >"$work/v2/client/data/level.dat"
printf 'new map\n' >"$work/v2/client/data/new.map"
root="$work/root"
"$qmpublish" release "$work/v1" --init --version 1.0.0 --root "$root" >/dev/null
"$qmpublish" release "$work/v2" --version 1.0.1 --root "$root" >/dev/null

# Files of the same names are replaced; other seeds (the inputs that showed faults, hand-made
# ones) stay.
mkdir -p "$out"/{fuzz_ini_reader,fuzz_info_file,fuzz_patch_description,fuzz_game_info,fuzz_lzma_container,fuzz_marker_container,fuzz_zip_package,fuzz_version_file,fuzz_event_upload}
cp "$root/GameVersion/version" "$out/fuzz_version_file/version"
printf '1.0.0' >"$out/fuzz_version_file/bare"

game_info="$root/GameVersion/Game_1.0.1/GameInfo.ini"
"$qmpublish" decipher "$game_info" -o "$work/GameInfo.plain.ini" 2>/dev/null
cp "$game_info" "$out/fuzz_game_info/enciphered.ini"
cp "$work/GameInfo.plain.ini" "$out/fuzz_game_info/plain.ini"
cp "$work/GameInfo.plain.ini" "$out/fuzz_ini_reader/gameinfo.ini"
cp "$root/AutoPatch/AutoPatch.ini" "$out/fuzz_ini_reader/autopatch.ini"
# The information-file target reads a mode byte first (0 as is, 2 a body to encipher).
{ printf '\0'; cat "$game_info"; } >"$out/fuzz_info_file/enciphered"
{ printf '\2'; cat "$work/GameInfo.plain.ini"; } >"$out/fuzz_info_file/body"

for f in "$root"/AutoPatch/AutoPatch_*/patchinfo_*.ini "$root"/InstallVersion/InstallPage_1.0.1/intallinfo_*.ini; do
  cp "$f" "$out/fuzz_patch_description/$(basename "$f")"
  "$qmpublish" decipher "$f" -o "$out/fuzz_patch_description/plain_$(basename "$f")" 2>/dev/null
done
cp "$out/fuzz_patch_description"/plain_patchinfo_*.ini "$out/fuzz_ini_reader/"

for zip in "$root"/AutoPatch/AutoPatch_*/*.zip "$root"/InstallVersion/InstallPage_1.0.1/*.zip; do
  cp "$zip" "$out/fuzz_zip_package/$(basename "$zip")"
  dir="$work/unzip/$(basename "$zip")"
  mkdir -p "$dir"
  bsdtar -xf "$zip" -C "$dir"
done
# Every unpacked file is a seed of the container it is: "LZMA" blocks, or data that may be led
# by markers (a delta, or a file as it is).
(cd "$work/unzip" && find . -type f) | while read -r f; do
  name=$(echo "${f#./}" | tr '/' '_')
  case "$(head -c 4 "$work/unzip/$f")" in
    LZMA) cp "$work/unzip/$f" "$out/fuzz_lzma_container/$name" ;;
    *) cp "$work/unzip/$f" "$out/fuzz_marker_container/$name" ;;
  esac
done
printf 'RVCP\0RVXD\0RVRS\0rest of the file' >"$out/fuzz_marker_container/all_markers"

sep=$'\x01'
record="2026-01-02 03:04:05${sep}DEVICE-1${sep}${sep}${sep}${sep}${sep}10000000001${sep}${sep}${sep}${sep}${sep}${sep}${sep}${sep}${sep}BI-1${sep}launcher_start${sep}param"
printf 'appkey=qmlauncher&type=event&log=%s' "$record" >"$out/fuzz_event_upload/event"
printf 'appkey=k&type=t&log=%s%s' "$record" "${sep}extra&x=y" >"$out/fuzz_event_upload/extra_fields"
find "$out" -type f | wc -l
du -sh "$out"
