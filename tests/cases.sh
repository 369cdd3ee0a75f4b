# A table of commands as a user types them, for tests that run the real program: each case names
# the exit status it expects and a line its standard error must hold. Sourced by test scripts.
#
#   expect STATUS PATTERN COMMAND...   runs COMMAND; passes when it exits with STATUS and a line of
#                                      its standard error matches the extended regex PATTERN
#                                      ("-" : standard error stays empty)
#   expect_stdout PATTERN              the last command's standard output has a matching line
#   expect_stderr PATTERN              the last command's standard error has another matching line
#   expect_stderr_count N PATTERN      exactly N lines of the last command's standard error match
#   expect_quiet_stdout                the last command printed nothing on standard output
#   expect_stderr_lacks PATTERN        no line of the last command's standard error matches
#   expect_stdout_lacks PATTERN        no line of the last command's standard output matches
#   finish_cases                       prints "N passed, M failed"; exit status 1 when any failed
# $cases_work is a scratch folder for the script's own files, removed at exit.
cases_passed=0
cases_failed=0
cases_work=$(mktemp -d)
cases_out=$cases_work/.stdout
cases_err=$cases_work/.stderr
trap 'rm -rf "$cases_work"' EXIT

case_fail() {
  echo "FAIL: $*"
  echo "  stdout:"; sed 's/^/    /' "$cases_out" | head -n 20
  echo "  stderr:"; sed 's/^/    /' "$cases_err" | head -n 20
  cases_failed=$((cases_failed + 1))
}

expect() {
  local want=$1 pattern=$2
  shift 2
  "$@" >"$cases_out" 2>"$cases_err" </dev/null
  local got=$?
  cases_last="$*"
  if [ "$got" != "$want" ]; then
    case_fail "$* exited with $got, not $want"
  elif [ "$pattern" = - ] && [ -s "$cases_err" ]; then
    case_fail "$*: standard error is not empty"
  elif [ "$pattern" != - ] && ! grep -Eq -- "$pattern" "$cases_err"; then
    case_fail "$*: no line of standard error matches: $pattern"
  else
    echo "ok: $* (exit $got)"
    cases_passed=$((cases_passed + 1))
  fi
}

expect_stdout() {
  if grep -Eq -- "$1" "$cases_out"; then
    cases_passed=$((cases_passed + 1))
  else
    case_fail "$cases_last: no line of standard output matches: $1"
  fi
}

expect_stderr() {
  if grep -Eq -- "$1" "$cases_err"; then
    cases_passed=$((cases_passed + 1))
  else
    case_fail "$cases_last: no line of standard error matches: $1"
  fi
}

expect_stderr_count() {
  local got
  got=$(grep -Ec -- "$2" "$cases_err")
  if [ "$got" = "$1" ]; then
    cases_passed=$((cases_passed + 1))
  else
    case_fail "$cases_last: $got lines of standard error match, not $1: $2"
  fi
}

expect_quiet_stdout() {
  if [ -s "$cases_out" ]; then
    case_fail "$cases_last: standard output is not empty"
  else
    cases_passed=$((cases_passed + 1))
  fi
}

expect_stderr_lacks() {
  if grep -Eq -- "$1" "$cases_err"; then
    case_fail "$cases_last: a line of standard error matches: $1"
  else
    cases_passed=$((cases_passed + 1))
  fi
}

expect_stdout_lacks() {
  if grep -Eq -- "$1" "$cases_out"; then
    case_fail "$cases_last: a line of standard output matches: $1"
  else
    cases_passed=$((cases_passed + 1))
  fi
}

finish_cases() {
  echo "$cases_passed passed, $cases_failed failed"
  [ "$cases_failed" = 0 ]
}
