#!/usr/bin/env bash
# Fails when a C++ source awaits inside the condition of an `if` or a `while`
# (`if (!co_await sleepFor(d))`): g++ 12 miscompiles some coroutines written that way, and the
# spawned task never runs its body. The awaited value goes into a named local first
# (docs/decisions.md, "A g++ 12 coroutine defect"). Names every offending file:line.
#   scripts/check-coroutine-forms.sh [FOLDER…]   (default: the project's source folders)
set -euo pipefail
cd "$(dirname "$0")/.."

folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(runtime platform engine app tools bench)

# Comments and string literals are blanked first; a condition may span lines, so each one is read
# from its opening parenthesis to the matching closing one.
found=$(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 perl -0777 -ne '
  my $source = $_;
  $source =~ s{//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'"'"'(?:\\.|[^'"'"'\\\n])*'"'"'}{
    my $blank = $&; $blank =~ s/[^\n]/ /g; $blank
  }gse;
  while ($source =~ /\b(?:if|while)\s*(?:constexpr\s*)?\(/g) {
    my $start = pos($source) - 1;
    my ($depth, $end) = (0, $start);
    for (; $end < length $source; ++$end) {
      my $c = substr($source, $end, 1);
      $depth++ if $c eq "(";
      $depth-- if $c eq ")";
      last if $depth == 0;
    }
    next unless substr($source, $start, $end - $start) =~ /\bco_await\b/;
    my $line = 1 + (substr($source, 0, $start) =~ tr/\n//);
    print "$ARGV:$line: co_await inside a condition; await into a named local first\n";
  }
')
[ -z "$found" ] && exit 0
echo "$found"
exit 1
