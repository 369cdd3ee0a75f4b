#!/usr/bin/env bash
# lv2_validate on every Turtle file of both bundles, against the LV2 vocabularies installed with
# lv2-dev: no error and no warning. Usage: validate-bundles.sh BUNDLE_FOLDER
set -u
folder=${1:?usage: validate-bundles.sh BUNDLE_FOLDER}
passed=0
failed=0
for name in tapedeck bandstack; do
  report=$(lv2_validate "$folder/$name.lv2"/*.ttl 2>&1)
  status=$?
  if [ $status = 0 ] && grep -q '^Found 0 errors' <<<"$report" && ! grep -Eiq '^(error|warning)' <<<"$report"; then
    echo "$name.lv2: valid, no warnings"
    passed=$((passed + 1))
  else
    echo "$name.lv2: lv2_validate finds fault (exit $status):"
    echo "$report"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ $failed = 0 ]
