/*
 * Builds the --help text as one string from two parts: usage lines put together at run time around
 * the program's name, and a fixed body that is a single raw string literal. Nothing is printed
 * here and no state is kept, so the caller decides where the text goes. The body describes options
 * that are parsed elsewhere from a table, and nothing links the two, so an option added or changed
 * there has to be described here by hand.
 */
#include "capture/capture_help.h"

// The name is inserted exactly as passed, path included if it has one; each call builds a fresh
// string that the caller owns.
std::string captureHelp(const std::string& program)
{
    // As many spaces as the name has bytes, so continuation lines start under the first option.
    // For vook-capture, 12 characters, that is column 7 + 12 + 1 = 20, the 7 being the width of
    // "usage: ".
    const std::string indent(program.size(), ' ');
    // The raw literal keeps %05d and line breaks as typed, so the result must be printed as data,
    // never used as a printf format. A closing parenthesis directly followed by a double quote
    // would end the literal early. Its figures are plain text: the limits 36 and 8192x4320 repeat
    // MAX_SCALE and the MAX_FRAME constants, and the --crf defaults 12, 14 and 24 repeat those in
    // ffmpeg_command.cpp, so they must change together.
    return "usage: " + program + " [--fps N] [--from S] [--to S] [--scale K] [--size WxH] [--canvas]\n" +
           "       " + indent + " [--codec C] [--crf N] [--preset P] [--lossless] [--for-video-site]\n" +
           "       " + indent + " [--no-audio] [--allow-missing-media] [--force] [--quiet] OUTPUT\n" +
           "       " + program + " --bench|--digest [--fps N] [--from S] [--to S] [--no-audio]\n" +
           "       " + indent + "                  [--allow-missing-media] [--quiet]\n" +
           R"(Renders the demo offline, frame by frame at a fixed rate, without a display or an audio
device. Like the player, it reads media/ and demo.mp3 from the working directory, else
from its own directory, else from its installed data (PREFIX/share/vook-demo for a
program in PREFIX/bin); finding neither, it refuses to capture.
Frame k shows demo time k / N; every frame from 0 on is rendered, those with
S_from <= time <= S_to are written. The timeline is 128 s long.

OUTPUT
  frames/%05d.png  one PNG per frame; the integer conversion is the frame number k (a name
                   without one, such as frame.png, takes a single frame); the pattern's
                   own folder is made, the folders above it must exist
  demo.mp4         a video through ffmpeg: H.264 (yuv420p) and AAC; also .mkv (the same
                   streams) and .webm (VP9 and Opus); the music starts at the first frame,
                   every stream at 0; titled vOOk; its folder must exist

  --fps N        frames per second: 60 (default), 25, 60000/1001, 29.97 ...
  --from S       first time written, in seconds (default 0); also M:SS or M:SS.fff
  --to S         last time written (default 128); a later one stops at 128
  --scale K      each canvas pixel as a K x K block, K from 1 to 36 (default 4: 640x480;
                 9: 1440x1080; 18: 2880x2160); without --size the frame is the picture
  --size WxH     the frame size, up to 8192x4320: the largest whole scale that fits (or
                 K), centred on black; 1920x1080 gives 9x, 3840x2160 gives 18x
  --canvas       PNG frames of the raw 160x120 RGBA canvas, alpha included
  --codec C      video codec: h264 (default; for .webm: vp9), h265, vp9, av1, ffv1 (.mkv)
  --crf N        quality, lower is better: 0-51 for h264 and h265 (default 12, 14),
                 0-63 for vp9 and av1 (default 24)
  --preset P     encoder speed: h264 and h265 ultrafast ... placebo (default superfast),
                 vp9 0-8 (default 2), av1 0-13 (default 8)
  --lossless     frames that decode to exactly the PNG frames: FFV1 in .mkv, H.264 in
                 RGB in .mp4 (or .mkv with --codec h264); --codec ffv1 is always lossless
  --for-video-site  the upload video sites favour: --size 3840x2160, --fps 60, H.264 at
                 high quality, AAC at 320 kb/s (options given as well take precedence)
  --no-audio     silent spectrum, and no soundtrack in a video
  --allow-missing-media  capture even when neither media/ nor demo.mp3 is found
  --force, -y    overwrite existing output files (otherwise they are refused)
  --quiet        no progress line
  --bench        time every frame's drawing per scene and write nothing
  --digest       print a hash of the canvases per scene and of them all, write nothing
  --help, -h     show this text

Exit status: 0 done; 1 a failure while writing (a full disk, a failing encoder, no
ffmpeg); 2 bad arguments, no pictures and no music found, or an OUTPUT that cannot be
written (its folder missing) or exists without --force;
129, 130, 143 ended by SIGHUP, SIGINT (Ctrl-C), SIGTERM: unfinished output is removed.
)";
}
