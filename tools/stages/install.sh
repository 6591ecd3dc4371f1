#!/usr/bin/env bash
# The installed kit, used as a person would use it: `cmake --install` of the
# main build into a scratch prefix, which is then moved; the five programs run
# from another directory with no KVIS_HOME; the example of examples/shopping
# configured and built against the moved kit with find_package and with
# pkg-config, then run headless through its script to its expected output and
# screen; the public headers compile alone; the man pages render; and the
# Debian package made by cpack holds what the install holds.
set -uo pipefail
cd "$(dirname "$0")/../.."
source_dir="$PWD"
work="$source_dir/build-install"
jobs="${KVIS_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}"
failures=0
fail() {
  echo "install: FAILED: $*"
  failures=$((failures + 1))
}
source tools/test_helpers.sh
steps=0
run_quiet() {  # runs a command with its output kept in build-install/step-N.log, its tail shown when it fails
  steps=$((steps + 1))
  logged "$work/step-$steps.log" "$@"
}

rm -rf "$work" && mkdir -p "$work"
run_quiet cmake --preset install || { fail "configure"; exit 1; }
run_quiet cmake --build --preset install -j"$jobs" || { fail "build"; exit 1; }

# ---- install, then move the whole prefix: nothing may remember where it was
run_quiet cmake --install build --prefix "$work/staged" || { fail "cmake --install"; exit 1; }
mv "$work/staged" "$work/prefix"
prefix="$work/prefix"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed.txt"

expected_files=(
  bin/filepick bin/iconshow bin/bmpshow bin/textdemo bin/drawdemo bin/kvis
  share/kvis/Cursor.f16 share/kvis/images/flower16.bmp
  share/man/man1/filepick.1.gz share/man/man1/iconshow.1.gz share/man/man1/bmpshow.1.gz
  share/man/man1/textdemo.1.gz share/man/man1/drawdemo.1.gz share/man/man1/kvis.1.gz share/man/man7/kvis.7.gz
  share/doc/kvis/copyright share/doc/kvis/changelog.gz share/doc/kvis-dev/copyright share/doc/kvis-dev/changelog.gz
  include/kvis/client/kvis_client.h include/kvis/client/kvis_constants.h include/kvis/client/kvis_text.h
  include/kvis/shell/shell.h include/kvis/shell/console.h
  include/kvis/boot/boot.h
  lib/libkvis_client.a lib/libkvis_demo_shell.a lib/libkvis_boot.a lib/libkvis_driver.a lib/libkvis_machine.a
  lib/libkvis_machine_run.a lib/libkvis_machine_dos.a lib/libkvis_machine_pc.a lib/libkvis_machine_display.a lib/libkvis_machine_host.a
  lib/libkvis_machine_base.a
  lib/cmake/KVis/KVisConfig.cmake lib/cmake/KVis/KVisConfigVersion.cmake lib/cmake/KVis/KVisTargets.cmake
  lib/cmake/KVis/KVisProgram.cmake lib/pkgconfig/kvis.pc
)
# The DOS editions and the kit for DOS programs, where bcc built them.
if [ -d build/dos ]; then
  expected_files+=(share/kvis/DOS/FILEPICK.COM share/kvis/DOS/DRAWDEMO.COM share/kvis/dos/kvis.h
                   share/kvis/dos/libkvis.a share/kvis/dos/example/Makefile share/kvis/dos/example/hello.c)
fi
for file in "${expected_files[@]}"; do
  grep -qx "$file" "$work/installed.txt" || fail "not installed: $file"
done
grep -q '^share/kvis/icons/.*\.ico$' "$work/installed.txt" || fail "no icons of the sample disk installed"
# Only the public headers: no header of the machine or the driver.
if grep '^include/' "$work/installed.txt" | grep -qv '^include/kvis/\(client\|shell\|boot\)/'; then
  fail "internal headers installed: $(grep '^include/' "$work/installed.txt" | grep -v '^include/kvis/\(client\|shell\|boot\)/' | tr '\n' ' ')"
fi

# ---- the five programs, from a directory that holds the sample disk but not
# the driver's files, with no KVIS_HOME: the driver must find Cursor.f16 in
# the moved prefix (a first mode switch with status 0 in the trace).
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
cp -r "$prefix/share/kvis/icons" "$prefix/share/kvis/images" "$elsewhere/"
declare -A scripts=(
  [filepick]=$'pick 220 160 1\npress 220 425\n'
  [iconshow]=$'pick 220 160 1\npick 220 10 1\nkey SPACE\n'
  [bmpshow]=$'pick 220 160 1\npick 220 10 1\nkey SPACE\n'
  [textdemo]=$'pick 220 160 1\ntype hello\nkey TAB\nkey SPACE\n'
  [drawdemo]=$'pick 220 160 1\nkey SPACE\n'
)
run_installed() {  # program script-text [extra env...]: runs headless in $elsewhere
  local program="$1" script="$2"
  shift 2
  printf '%s' "$script" >"$work/$program.script"
  (cd "$elsewhere" && env -u KVIS_HOME KVIS_DISPLAY=headless KVIS_SCRIPT="$work/$program.script" \
    KVIS_TRACE="$work/$program.trace" "$@" timeout 60 "$prefix/bin/$program" \
    >"$work/$program.out" 2>"$work/$program.err")
}
for program in filepick iconshow bmpshow textdemo drawdemo; do
  if ! run_installed "$program" "${scripts[$program]}"; then
    fail "$program (installed) did not end with exit code 0: $(cat "$work/$program.err")"
  elif ! grep -q '^0x64 AX=0A00 BX=0000 -> AX=0000 ' "$work/$program.trace"; then
    fail "$program (installed): the first mode switch did not succeed: $(head -c 300 "$work/$program.out")"
  fi
done
grep -q '^You selected:' "$work/filepick.out" || fail "filepick (installed) did not print its selection"
# Without the installed Cursor.f16 the program must say so, not find another.
mv "$prefix/share/kvis/Cursor.f16" "$work/Cursor.f16.away"
run_installed drawdemo "${scripts[drawdemo]}"
grep -q 'Cursor.f16 file not found' "$work/drawdemo.out" ||
  fail "drawdemo (installed) found a Cursor.f16 outside its prefix"
mv "$work/Cursor.f16.away" "$prefix/share/kvis/Cursor.f16"

# ---- the example against the kit: its output and its screen before Done
expected_output=$'Cheese\nApples'
check_example() {  # how binary
  local how="$1" binary="$2" dir="$work/run-$1"
  mkdir -p "$dir"
  if ! (cd "$dir" && env -u KVIS_HOME KVIS_DISPLAY=headless \
    KVIS_SCRIPT="$source_dir/examples/shopping/basket.txt" timeout 60 "$binary" >out.txt 2>err.txt); then
    fail "example ($how) did not end with exit code 0: $(cat "$dir/err.txt")"
    return
  fi
  [ "$(cat "$dir/out.txt")" = "$expected_output" ] ||
    fail "example ($how) printed '$(cat "$dir/out.txt")', not '$expected_output'"
  local differing
  differing=$(compare -metric AE "$dir/basket.png" "$source_dir/tests/golden/shopping_basket.png" null: 2>&1)
  [ "$differing" = "0" ] || fail "example ($how): screen differs from tests/golden/shopping_basket.png ($differing)"
}
if run_quiet cmake -S examples/shopping -B "$work/example-cmake" -DCMAKE_PREFIX_PATH="$prefix" &&
  run_quiet cmake --build "$work/example-cmake"; then
  check_example find_package "$work/example-cmake/shopping"
else
  fail "the example did not configure and build with find_package(KVis)"
fi
# A program with the default main routine, programMain in the global
# namespace: it starts, finds the kit's Cursor.f16 and ends with code 0.
mkdir -p "$work/hello"
cat >"$work/hello/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(hello LANGUAGES CXX)
find_package(KVis REQUIRED)
kvis_add_program(hello hello.cpp)
CMAKE
cat >"$work/hello/hello.cpp" <<'CPP'
#include <client/kvis_client.h>
#include <shell/shell.h>
void programMain() {
    shell::shellStartup(62);
    kvis::kvSetMode(-1, 0);
}
CPP
if run_quiet cmake -S "$work/hello" -B "$work/hello/build" -DCMAKE_PREFIX_PATH="$prefix" &&
  run_quiet cmake --build "$work/hello/build"; then
  (cd "$elsewhere" && env -u KVIS_HOME KVIS_DISPLAY=headless KVIS_TRACE="$work/hello.trace" \
    timeout 60 "$work/hello/build/hello" >"$work/hello.out" 2>&1) &&
    grep -q '^0x64 AX=0A00 BX=0000 -> AX=0000 ' "$work/hello.trace" ||
    fail "a program with the default main routine did not start: $(cat "$work/hello.out")"
else
  fail "a program with the default main routine did not build"
fi

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
datadir="$(pkg-config --variable=kvisdatadir kvis)"
printf '#include <boot/boot.h>\nnamespace shopping { void run(); }\nint main() { return boot::runProgram(&shopping::run, "%s"); }\n' \
  "$datadir" >"$work/pkgconfig_main.cpp"
# shellcheck disable=SC2046
if run_quiet g++ -std=c++20 -o "$work/shopping-pkgconfig" examples/shopping/shopping.cpp "$work/pkgconfig_main.cpp" \
  $(pkg-config --cflags --libs kvis); then
  check_example pkg-config "$work/shopping-pkgconfig"
else
  fail "the example did not build with pkg-config kvis"
fi
unset PKG_CONFIG_PATH

# ---- each public header compiles on its own, with only the installed ones
while read -r header; do
  run_quiet g++ -std=c++20 -fsyntax-only -I"$prefix/include/kvis" -x c++ "$prefix/$header" ||
    fail "installed header does not compile alone: $header"
done < <(grep '^include/.*\.h$' "$work/installed.txt")

# ---- the man pages render without a warning
for page in $(grep '^share/man/' "$work/installed.txt"); do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# ---- the DOS example, copied out of the moved prefix, built with its
# Makefile against the installed DOS kit and run with the installed kvis
if [ -d build/dos ] && command -v bcc >/dev/null; then
  dos_example="$work/dos-example"
  mkdir -p "$dos_example"
  cp "$prefix/share/kvis/dos/example/"* "$dos_example/"
  if ! run_quiet make -C "$dos_example" KVIS_DOS="$prefix/share/kvis/dos"; then
    fail "the DOS example did not build against the installed kit"
  elif ! (cd "$dos_example" && env -u KVIS_HOME -u KVIS_DRIVES KVIS_DISPLAY=headless KVIS_SCRIPT=hello.txt \
            timeout 60 "$prefix/bin/kvis" run HELLO.COM >out.txt 2>err.txt) ||
       [ "$(cat "$dos_example/out.txt")" != "OK pressed" ]; then
    fail "the DOS example under the installed kvis: $(cat "$dos_example/out.txt" "$dos_example/err.txt")"
  fi
fi

# ---- the Debian packages: kvis and kvis-dev hold together what the install
# holds, depend on what they need, and lintian finds nothing to warn about
if run_quiet cpack --config build/CPackConfig.cmake -B "$work/package"; then
  runtime_deb=$(ls "$work"/package/kvis_*.deb 2>/dev/null | head -1)
  dev_deb=$(ls "$work"/package/kvis-dev_*.deb 2>/dev/null | head -1)
  if [ -z "$runtime_deb" ] || [ -z "$dev_deb" ]; then
    fail "cpack did not make both kvis and kvis-dev: $(ls "$work/package")"
  else
    for deb in "$runtime_deb" "$dev_deb"; do
      dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||'
    done | sort >"$work/package.txt"
    if ! diff -u "$work/installed.txt" "$work/package.txt" >"$work/package.diff"; then
      fail "the packages do not hold what the install holds: $(cat "$work/package.diff")"
    fi
    depends=$(dpkg-deb -f "$runtime_deb" Depends)
    for needed in libsdl2 libpng zlib1g console-data; do
      [[ "$depends" == *"$needed"* ]] || fail "kvis does not depend on $needed (Depends: $depends)"
    done
    dev_depends=$(dpkg-deb -f "$dev_deb" Depends)
    for needed in "kvis (=" libsdl2-dev libx11-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev pkg-config; do
      [[ "$dev_depends" == *"$needed"* ]] || fail "kvis-dev does not depend on $needed (Depends: $dev_depends)"
    done
    # The packaged programs find their data under the unpacked /usr too.
    dpkg-deb -x "$runtime_deb" "$work/unpacked"
    dpkg-deb -x "$dev_deb" "$work/unpacked"
    prefix="$work/unpacked/usr" run_installed drawdemo "${scripts[drawdemo]}" &&
      grep -q '^0x64 AX=0A00 BX=0000 -> AX=0000 ' "$work/drawdemo.trace" ||
      fail "drawdemo from the unpacked package did not start"
    # A program built against the unpacked kit is small: the libraries carry
    # no debug information.
    if run_quiet cmake -S "$work/hello" -B "$work/hello-packaged" -DCMAKE_PREFIX_PATH="$work/unpacked/usr" &&
      run_quiet cmake --build "$work/hello-packaged"; then
      size=$(stat -c %s "$work/hello-packaged/hello")
      ((size < 1048576)) || fail "a program built against kvis-dev is $size bytes, not under 1 MiB"
    else
      fail "a program did not build against the unpacked kvis-dev"
    fi
    if command -v lintian >/dev/null; then
      lintian --tag-display-limit 0 "$runtime_deb" "$dev_deb" >"$work/lintian.txt" 2>&1
      if grep -q '^[EW]: ' "$work/lintian.txt"; then
        fail "lintian: $(grep '^[EW]: ' "$work/lintian.txt")"
      fi
    else
      fail "lintian is not installed (tools/setup.sh installs it)"
    fi
  fi
else
  fail "cpack"
fi

# ---- the quick starts of the README and the guide, typed in as written:
# each configures with no CMake warning, builds, and (where the document runs
# it) runs headless through a key press to exit code 0. `~/kvis` in the
# commands is the moved kit.
quick="$work/quickstarts"
mkdir -p "$quick/home"
ln -s "$prefix" "$quick/home/kvis"
printf 'key SPACE\n' >"$quick/press-a-key.txt"
no_cmake_warnings() {  # log: fails when CMake warned while configuring
  ! grep -q 'CMake \(Deprecation \)\?Warning' "$1"
}
while read -r folder; do
  [ -f "$folder/commands.sh" ] || continue
  if ! (cd "$folder" && env -u KVIS_HOME -u PKG_CONFIG_PATH HOME="$quick/home" KVIS_DISPLAY=headless \
    KVIS_SCRIPT="$quick/press-a-key.txt" timeout 300 bash commands.sh >"$folder/log.txt" 2>&1); then
    fail "guide quick start $(basename "$folder") does not work as written: $(tail -20 "$folder/log.txt")"
  elif ! no_cmake_warnings "$folder/log.txt"; then
    fail "guide quick start $(basename "$folder") gives CMake warnings: $(grep -A4 'CMake.*Warning' "$folder/log.txt" | head -20)"
  fi
done < <(python3 tools/quickstarts.py docs/guide.md "$quick/guide" || fail "no quick starts found in docs/guide.md")
readme_start=$(python3 tools/quickstarts.py README.md "$quick/readme" | head -1)
if [ -z "$readme_start" ]; then
  fail "no CMakeLists.txt found in the README"
else
  cp examples/shopping/shopping.cpp "$readme_start/"
  if ! (cd "$readme_start" && cmake -S . -B build -DCMAKE_PREFIX_PATH="$prefix" >log.txt 2>&1 &&
    cmake --build build >>log.txt 2>&1); then
    fail "the README's CMakeLists.txt does not build: $(tail -20 "$readme_start/log.txt")"
  elif ! no_cmake_warnings "$readme_start/log.txt"; then
    fail "the README's CMakeLists.txt gives CMake warnings: $(grep -A4 'CMake.*Warning' "$readme_start/log.txt" | head -20)"
  fi
fi

# ---- the documents and the man(3) pages are installed, and man finds them
for doc in share/doc/kvis/docs/guide.md share/doc/kvis/docs/reference.md share/doc/kvis/docs/machine.md \
  share/doc/kvis/examples/shopping/shopping.cpp share/man/man3/kvBox.3.gz share/man/man3/kvis_client.3.gz; do
  grep -qx "$doc" "$work/installed.txt" || fail "not installed: $doc"
done
manpath_work="$work/manindex"
mkdir -p "$manpath_work"
cp -r "$prefix/share/man" "$manpath_work/"
if mandb -q -u "$manpath_work/man" >/dev/null 2>&1; then
  found=$(MANPATH="$manpath_work/man" apropos kvis 2>/dev/null | grep -c '(3)')
  procedures=$(grep -c '^share/man/man3/kv[A-Z].*\.3\.gz$' "$work/installed.txt")
  [ "$found" -gt "$procedures" ] ||
    fail "man -k kvis lists $found pages of section 3, not every procedure ($procedures) and the kit's pages"
else
  fail "mandb could not index the installed man pages"
fi

if ((failures)); then
  echo "install: $failures check(s) failed"
  exit 1
fi
echo "install: the kit installs, moves, builds the example and packages as it should"
