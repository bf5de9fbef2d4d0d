#!/usr/bin/env python3
"""Makes the decimal corpus from its texts.

    python3 make_corpus.py [--input TSV] [--output FILE] [--check FILE]

Reads the sections and texts of the corpus (by default decimal-corpus.tsv
beside this script; the expected column is ignored, and may be missing) and
writes the whole file anew: the header, each text escaped as the header
says, and the double that ParseLeadingReal must give for it, computed with
exact integer arithmetic. Writes to standard output unless --output names a
file. With --check it also compares what it made with FILE, byte for byte,
names the lines that differ, and exits 1 if any do.

How to add a text: README.md beside this script. Standard library only.
"""

import argparse
import os
import sys

HEADER = """\
# decimal-corpus.tsv: decimal texts and the double that ParseLeadingReal must return for each.
# Texts come from public test suites of decimal-to-double conversion (see README.md beside this file);
# expected values are computed with exact rational arithmetic under the program's own number rule
# ('d'/'D' exponents, overflow to infinity, magnitudes below 2^-1022 after rounding to 53 bits give 0).
# Each data line: text<TAB>expected, expected = 16 lower-case hex digits of the IEEE 754 binary64 result.
# Escaping in text: \\\\ is one backslash; \\xHH (two hex digits) is the byte HH. Escaped always: bytes
# 0x00-0x1f, 0x7f-0xff and the backslash; a leading '#' and a leading or trailing space. Nothing else is escaped.
# Lines starting with # are comments; "# section: NAME" starts a group. Texts are at most 259 bytes.
# A negative value whose magnitude rounds below 2^-1022 is listed as 0000000000000000; -0 is accepted there too.
"""
SECTION = "# section: "
MAX_TEXT = 259

WHITE_SPACE = b"\t\n\v\f\r "
DIGITS = b"0123456789"
EXPONENT_LETTERS = b"eEdD"

SIGNIFICANT_BITS = 53
POSITIVE_ZERO = 0x0000000000000000
NEGATIVE_ZERO = 0x8000000000000000
INFINITY = 0x7FF0000000000000
SIGN_BIT = 0x8000000000000000

# Decimal exponents beyond which the result needs no arithmetic. A mantissa
# of n significant digits, as an integer N with 10^(n-1) <= N < 10^n, times
# 10^E lies in [10^(n-1+E), 10^(n+E)). From 10^309 on it is above
# 2^1024 (about 1.8 * 10^308), which rounding to 53 bits cannot lower: an
# infinity. Up to 10^-308 it is below 2^-1022 - 2^-1076 (about
# 2.2 * 10^-308), the midpoint under the least normal, so it rounds below
# 2^-1022: a zero. Between the two, E lies in (-308 - n, 310 - n), and with
# n at most 259 (the longest text) no power of ten computed exceeds 10^567.
INFINITE_FROM = 309
ZERO_UP_TO = -308


class CorpusError(Exception):
    pass


def unescape(escaped, where):
    """The bytes of an escaped text: \\\\ is a backslash, \\xHH the byte HH."""
    text = bytearray()
    i = 0
    while i < len(escaped):
        c = escaped[i]
        if c != "\\":
            if ord(c) < 0x20 or ord(c) >= 0x7F:
                raise CorpusError(f"{where}: byte {ord(c):#04x} must be escaped")
            text.append(ord(c))
            i += 1
        elif escaped.startswith("\\\\", i):
            text.append(0x5C)
            i += 2
        elif (escaped.startswith("\\x", i) and len(escaped) >= i + 4
              and all(h in "0123456789abcdefABCDEF" for h in escaped[i + 2:i + 4])):
            text.append(int(escaped[i + 2:i + 4], 16))
            i += 4
        else:
            raise CorpusError(f"{where}: a backslash must start \\\\ or \\xHH")
    return bytes(text)


def escape(text):
    out = []
    for i, b in enumerate(text):
        if (b < 0x20 or b >= 0x7F or b == 0x5C
                or (i == 0 and b == ord("#"))
                or (b == ord(" ") and (i == 0 or i == len(text) - 1))):
            out.append("\\\\" if b == 0x5C else f"\\x{b:02x}")
        else:
            out.append(chr(b))
    return "".join(out)


def leading_number(text):
    """(negative, digits, exponent) of the longest leading number, the value
    being digits (a string of decimal digits, maybe all zeros) times
    10^exponent; None when the text does not begin with a number."""
    p = 0
    while p < len(text) and text[p] in WHITE_SPACE:
        p += 1
    negative = False
    if p < len(text) and text[p] in b"+-":
        negative = text[p] == ord("-")
        p += 1

    def digits_from(start):
        end = start
        while end < len(text) and text[end] in DIGITS:
            end += 1
        return end

    integer_end = digits_from(p)
    integer = text[p:integer_end]
    fraction = b""
    end = integer_end
    # "5." is a number; "." alone is not.
    if end < len(text) and text[end] == ord("."):
        fraction_end = digits_from(end + 1)
        if integer or fraction_end > end + 1:
            fraction = text[end + 1:fraction_end]
            end = fraction_end
    if not integer and not fraction:
        return None

    # A letter without digits after it (and its sign) is no exponent.
    exponent = 0
    if end < len(text) and text[end] in EXPONENT_LETTERS:
        q = end + 1
        exponent_negative = q < len(text) and text[q] == ord("-")
        if q < len(text) and text[q] in b"+-":
            q += 1
        exponent_end = digits_from(q)
        if exponent_end > q:
            exponent = int(text[q:exponent_end])
            if exponent_negative:
                exponent = -exponent
    digits = (integer + fraction).decode("ascii")
    return negative, digits, exponent - len(fraction)


def round_to_bits(numerator, denominator):
    """(q, k) with q * 2^k the value numerator / denominator (> 0) rounded
    to 53 significant bits, ties to even: 2^52 <= q < 2^53."""
    # numerator / denominator lies in (2^(nb - db - 1), 2^(nb - db + 1)), so
    # this k leaves the quotient in (2^52, 2^54).
    k = numerator.bit_length() - denominator.bit_length() - SIGNIFICANT_BITS
    n, d = (numerator, denominator << k) if k >= 0 else (numerator << -k, denominator)
    if n >= d << SIGNIFICANT_BITS:
        k += 1
        d <<= 1
    q, r = divmod(n, d)
    if 2 * r > d or (2 * r == d and q & 1):
        q += 1
        if q == 1 << SIGNIFICANT_BITS:
            q >>= 1
            k += 1
    return q, k


def expected_bits(text):
    """The binary64 bits the rule gives for the text, as listed."""
    number = leading_number(text)
    if number is None:
        return POSITIVE_ZERO
    negative, digits, exponent = number
    digits = digits.lstrip("0")
    if not digits:
        return NEGATIVE_ZERO if negative else POSITIVE_ZERO
    # Trailing zeros move into the exponent, so n counts significant digits.
    stripped = digits.rstrip("0")
    exponent += len(digits) - len(stripped)
    n = len(stripped)
    if n - 1 + exponent >= INFINITE_FROM:
        magnitude = INFINITY
    elif n + exponent <= ZERO_UP_TO:
        # Listed unsigned, as the header says.
        return POSITIVE_ZERO
    else:
        whole = int(stripped)
        if exponent >= 0:
            q, k = round_to_bits(whole * 10 ** exponent, 1)
        else:
            q, k = round_to_bits(whole, 10 ** -exponent)
        # The value is q * 2^k, q of 53 bits: its binary exponent is k + 52.
        binary_exponent = k + SIGNIFICANT_BITS - 1
        if binary_exponent >= 1024:
            magnitude = INFINITY
        elif binary_exponent < -1022:
            return POSITIVE_ZERO
        else:
            biased = binary_exponent + 1023
            magnitude = biased << 52 | (q - (1 << (SIGNIFICANT_BITS - 1)))
    return magnitude | SIGN_BIT if negative else magnitude


def read_texts(path):
    """[(section, [text, ...]), ...] in file order."""
    sections = []
    with open(path, encoding="ascii", newline="\n") as f:
        lines = f.read().split("\n")
    if lines[-1] != "":
        raise CorpusError(f"{path}: the last line has no newline")
    for number, line in enumerate(lines[:-1], 1):
        where = f"{path}:{number}"
        if line.startswith(SECTION):
            sections.append((line[len(SECTION):], []))
            continue
        if line.startswith("#"):
            # The header, which is made anew; no other comments survive.
            if sections:
                raise CorpusError(f"{where}: a comment other than a section line")
            continue
        if not sections:
            raise CorpusError(f"{where}: a text before the first section")
        # A text's own tabs are escaped: the last tab starts the expected value.
        escaped = line[:line.rindex("\t")] if "\t" in line else line
        text = unescape(escaped, where)
        if len(text) > MAX_TEXT:
            raise CorpusError(f"{where}: {len(text)} bytes, more than {MAX_TEXT}")
        sections[-1][1].append(text)
    return sections


def make_corpus(sections):
    out = [HEADER]
    for name, texts in sections:
        out.append(f"{SECTION}{name}\n")
        for text in texts:
            out.append(f"{escape(text)}\t{expected_bits(text):016x}\n")
    return "".join(out).encode("ascii")


def report_differences(made, path):
    """Prints to stderr how made differs from the file; True if it does."""
    with open(path, "rb") as f:
        committed = f.read()
    if committed == made:
        return False
    ours = made.split(b"\n")
    theirs = committed.split(b"\n")
    differing = [i for i in range(max(len(ours), len(theirs)))
                 if i >= len(ours) or i >= len(theirs) or ours[i] != theirs[i]]
    for i in differing[:20]:
        line = theirs[i] if i < len(theirs) else b"(no line)"
        remade = ours[i] if i < len(ours) else b"(no line)"
        print(f"{path}:{i + 1}: {line!r}, made {remade!r}", file=sys.stderr)
    plural = "" if len(differing) == 1 else "s"
    print(f"{path}: differs from the made corpus on {len(differing)} line{plural}",
          file=sys.stderr)
    return True


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        epilog=__doc__.split("\n\n", 2)[2].rstrip(),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--input", metavar="TSV", default=os.path.join(here, "decimal-corpus.tsv"),
                        help="the corpus whose texts are read (default: beside this script)")
    parser.add_argument("--output", metavar="FILE", help="write the corpus here (default: standard output)")
    parser.add_argument("--check", metavar="FILE",
                        help="exit 1 unless the made corpus equals FILE byte for byte")
    args = parser.parse_args()

    try:
        made = make_corpus(read_texts(args.input))
    except (CorpusError, OSError, UnicodeDecodeError) as e:
        sys.exit(f"make_corpus.py: {e}")
    # Written whole after reading, so the output may be the input.
    if args.output:
        with open(args.output, "wb") as f:
            f.write(made)
    else:
        sys.stdout.buffer.write(made)
    if args.check and report_differences(made, args.check):
        sys.exit(1)


if __name__ == "__main__":
    main()
