#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a folder at its own level or above: the
# arrows run only downwards (a seam is declared by the layer that calls it). The levels are the
# README's table of which folder may include which.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A level=(
    [common]=0
    [image]=1 [platform]=1
    [mappack]=2 [landmarks]=2
    [net]=3
    [game]=4
    [chat]=5
    [map]=6 [macro]=6 [bugs]=6
    [console]=7
    [app]=8
)

status=0
while IFS= read -r file; do
    folder=${file#src/}
    folder=${folder%%/*}
    [[ -n ${level[$folder]+set} ]] || { echo "$file: folder '$folder' has no level here" >&2; status=1; continue; }
    while IFS=: read -r line target; do
        [[ $target == "$folder" ]] && continue
        if [[ -z ${level[$target]+set} ]] || ((level[$target] >= level[$folder])); then
            echo "$file:$line: includes $target/ from $folder/, which may not" >&2
            status=1
        fi
    done < <(grep -n -o -E '^#include "[a-z]+/' "$file" | sed -E 's/#include "([a-z]+)\//\1/')
done < <(find src -mindepth 2 -name '*.h' -o -mindepth 2 -name '*.cpp' | sort)

exit $status
