"""The host tests' account: one line a check, then "N passed, M failed" and the exit status."""


class Rows:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, ok, detail):
        print("%s: %s (%s)" % (what, "ok" if ok else "FAILED", detail))
        if ok:
            self.passed += 1
        else:
            self.failed += 1

    def summary(self):
        """Prints the closing line; gives the exit status."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0
