#!/usr/bin/env python3
"""Reference values of the formula evaluators, computed independently.

    ref_evaluate.py arith FILE    one formula per line: "ok <value>" or "error <message>"
    ref_evaluate.py bool FILE     one formula per line: "ok true|false" or "error <message>"

The formulas are well formed: numbers (a '-' directly before a number makes
it negative), parentheses and the signs; for "bool" also true, false, !true,
!false, the comparisons and && and ||. They are parsed by recursive descent
(not by the evaluators' postfix lists): * and / before + and -, both from the
left; in "bool" all comparisons and && and || share the lowest level and group
from the right. A number is read with float(); every result of a sign is
rounded through its "%g" text, float('%g' % x), as the evaluators keep their
intermediate values as text. The only failure of such formulas is a division
by zero.
"""
import re
import sys

NUMBER = re.compile(r"-?[0-9][0-9.]*")
LOW = ["<=", ">=", "==", "!=", "&&", "||", "<", ">"]


class Failure(Exception):
    pass


def g(x):
    return float("%g" % x)


class Parser:
    def __init__(self, text, words, prefix):
        self.s = text.replace(" ", "")
        self.i = 0
        self.words = words
        self.prefix = prefix

    def peek(self, token):
        return self.s.startswith(token, self.i)

    def take(self, token):
        if self.peek(token):
            self.i += len(token)
            return True
        return False

    def atom(self, expr):
        if self.take("("):
            value = expr()
            if not self.take(")"):
                raise SyntaxError("missing ) at %d in %r" % (self.i, self.s))
            return value
        for word, value in self.words:
            if self.take(word):
                return value
        m = NUMBER.match(self.s, self.i)
        if not m:
            raise SyntaxError("no operand at %d in %r" % (self.i, self.s))
        self.i = m.end()
        return float(m.group(0))

    def product(self, expr):
        left = self.atom(expr)
        while self.peek("*") or self.peek("/"):
            sign = self.s[self.i]
            self.i += 1
            right = self.atom(expr)
            if sign == "*":
                left = g(left * right)
            else:
                if right == 0:
                    raise Failure(self.prefix + "::calc division by zero")
                left = g(left / right)
        return left

    def sum(self, expr):
        left = self.product(expr)
        while self.peek("+") or self.peek("-"):
            sign = self.s[self.i]
            self.i += 1
            right = self.product(expr)
            left = g(left + right if sign == "+" else left - right)
        return left

    def condition(self):
        left = self.sum(self.condition)
        for sign in LOW:
            if self.take(sign):
                right = self.condition()  # the lowest level groups from the right
                return g(compare(sign, left, right))
        return left

    def arithmetic(self):
        return self.sum(self.arithmetic)

    def done(self):
        if self.i != len(self.s):
            raise SyntaxError("left over at %d in %r" % (self.i, self.s))


def compare(sign, a, b):
    return float({
        "<": a < b, ">": a > b, "<=": a <= b, ">=": a >= b, "==": a == b, "!=": a != b,
        "&&": a != 0 and b != 0, "||": a != 0 or b != 0,
    }[sign])


def arith(line):
    p = Parser(line, [], "Evaluate")
    if p.s == "":
        return 0.0
    value = p.arithmetic()
    p.done()
    return value


def boolean(line):
    words = [("!true", 0.0), ("!false", 1.0), ("true", 1.0), ("false", 0.0)]
    p = Parser(line, words, "BooleanEvaluate")
    if p.s == "":
        return False
    value = p.condition()
    p.done()
    return value != 0


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    out = []
    for line in lines:
        try:
            if mode == "arith":
                out.append("ok " + repr(arith(line)))
            else:
                out.append("ok " + ("true" if boolean(line) else "false"))
        except Failure as e:
            out.append("error " + str(e))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
