#!/usr/bin/env bash
# How the small media files beside this script were made (Debian's ffmpeg, exiftool, heif-enc).
# The tests read the committed files; run this only to make them again.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
ff() { ffmpeg -y -loglevel error "$@"; }
tag() { exiftool -q -overwrite_original "$@"; }

ff -f lavfi -i "testsrc=size=16x8:rate=1" -frames:v 1 -q:v 5 plain.jpg
cp plain.jpg photo.jpg
tag -Make='Canon' -Model='EOS 5D' -DateTimeOriginal='2024:01:20 15:30:22' \
  -CreateDate='2024:01:21 10:00:00' -OffsetTimeOriginal='+08:00' photo.jpg
cp plain.jpg digitized.jpg
tag -CreateDate='2023:12:31 23:59:58' digitized.jpg
cp plain.jpg rotated.jpg
tag -Orientation#=6 -Model='Phone' rotated.jpg
heif-enc -q 50 -o photo.heic photo.jpg
ff -f lavfi -i "testsrc=size=16x8:rate=1" -frames:v 1 photo.tif
tag -Make='Nikon' -Model='D90' -DateTimeOriginal='2022:06:01 08:09:10' photo.tif

sine() { printf 'sine=frequency=440:sample_rate=%s:duration=%s' "$1" "$2"; }
# lame writes an ID3v1 tag alone; ffmpeg writes ID3v2.
ff -f lavfi -i "$(sine 32000 1)" -ac 1 tone.wav
lame --quiet -b 32 --id3v1-only --ta 'Old Artist' --tt 'Old Title' --tl 'Old Album' \
  --ty 1999 --tn 7 --tg Rock tone.wav v1.mp3
rm tone.wav
ff -f lavfi -i "$(sine 32000 2)" -ac 1 -c:a libmp3lame -b:a 32k -id3v2_version 3 \
  -metadata artist='歌手' -metadata title='Song/Title' -metadata album='Album' \
  -metadata date=2021 -metadata track=3/12 -metadata genre=Pop v2.mp3
ff -f lavfi -i "$(sine 8000 1.5)" -ac 1 -c:a flac \
  -metadata artist='Flac Artist' -metadata title='Flac Title' -metadata album='Flac Album' \
  -metadata date=2020 -metadata track=12 -metadata genre=Jazz song.flac
ff -f lavfi -i "$(sine 8000 1)" -ac 1 -c:a aac -b:a 16k \
  -metadata artist='M4A Artist' -metadata title='M4A Title' -metadata album='M4A Album' \
  -metadata date=2019 -metadata track=5 -metadata genre=Blues song.m4a

ff -f lavfi -i "testsrc=size=32x16:rate=5" -t 2 -c:v mpeg4 -q:v 20 \
  -metadata creation_time='2023-07-04T12:34:56Z' -metadata title='Clip' clip.mp4
ff -f lavfi -i "testsrc=size=32x16:rate=5" -t 1 -c:v mpeg4 -q:v 20 \
  -metadata creation_time='2023-07-04T12:34:56Z' rotated.mp4
tag -Rotation=90 rotated.mp4
