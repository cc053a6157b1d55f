#!/usr/bin/env bash
# Fails when a folder of app/ includes a header of a folder above it, or of a peer on its own
# layer: inside the application the arrows point one way (docs/decisions.md, "Layers inside
# app/"). Names every offending file:line with the two folders.
#   scripts/check-app-layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Bottom to top; a folder may include its own headers and those of any lower layer. Folders of
# shell/ count one by one. A folder missing here fails the check until it is given a place.
layers=(
  "diagnostics qt model"                             # shared below everything: lines, Qt border, value types
  "settings"                                         # the settings model
  "dock shell/permissions shell/update x11 simview"  # features that stand on the shared rooms alone
  "activation preview shell/onboarding"              # features that use the Dock monitor or the permissions
  "shell/settings_window"
  "shell/lifecycle"                                  # the delegate that composes the features
  "lumora"                                           # the executable
)

export LAYERS="$(printf '%s\n' "${layers[@]}")"
found=$(find app -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \) -print0 | sort -z |
  xargs -0 perl -e '
  my ($rank, %layer) = (0);
  for my $layer (split /\n/, $ENV{LAYERS}) { $layer{$_} = $rank for split " ", $layer; ++$rank; }
  # app/shell/<folder>/… is the folder shell/<folder>; app/<folder>/… is <folder>.
  sub folder { $_[0] =~ m{^app/(shell/[^/]+|[^/]+)/} ? $1 : undef }
  for my $file (@ARGV) {
    open my $in, "<", $file or die "$file: $!\n";
    while (<$in>) {
      next unless /^\s*#\s*include\s+"(app\/[^"]+)"/;
      my ($from, $to) = (folder($file), folder($1));
      next if !defined $to || $from eq $to;
      my @unplaced = grep { !exists $layer{$_} } $from, $to;
      if (@unplaced) {
        print "$file:$.: app/$_ has no place in scripts/check-app-layers.sh\n" for @unplaced;
      } elsif ($layer{$to} >= $layer{$from}) {
        my $where = $layer{$to} == $layer{$from} ? "a peer on its layer" : "a layer above it";
        print "$file:$.: app/$from includes app/$to, $where\n";
      }
    }
  }')
[ -z "$found" ] && exit 0
echo "$found"
exit 1
