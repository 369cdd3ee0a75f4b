#!/usr/bin/env bash
# lv2_validate on every Turtle file of the bundles, against the LV2 vocabularies installed with
# lv2-dev: no error and no warning. The presets are checked together with the plug-ins they apply
# to. Usage: validate-bundles.sh BUNDLE_FOLDER
set -u
folder=${1:?usage: validate-bundles.sh BUNDLE_FOLDER}
passed=0
failed=0
# NAME [BUNDLE IT NEEDS]
for pair in tapedeck bandstack "bandstack-presets bandstack"; do
  read -r name needs <<<"$pair"
  report=$(lv2_validate "$folder/$name.lv2"/*.ttl ${needs:+"$folder/$needs.lv2"/*.ttl} 2>&1)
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
