"""The joiner rules of scripts/fix-zwnj on words and lines: what they mend and what they leave."""
import sys
from importlib.machinery import SourceFileLoader

fz = SourceFileLoader("fix_zwnj", sys.argv[1]).load_module()
Z = "\u200c"

WORDS = [
    # "می"/"نمی" before a verb; real words that start so stay.
    ("میشود", "می" + Z + "شود"), ("نمیتوانید", "نمی" + Z + "توانید"),
    ("میز", "میز"), ("میزان", "میزان"), ("میلیون", "میلیون"), ("میانگین", "میانگین"), ("مینا", "مینا"),
    # The plural after a joining letter, and after a final "ه"; after a letter that does not join
    # it shows the same and stays.
    ("پکیجها", "پکیج" + Z + "ها"), ("درخواستهای", "درخواست" + Z + "های"),
    ("بخشهایی", "بخش" + Z + "هایی"), ("تسویهها", "تسویه" + Z + "ها"), ("کارها", "کارها"),
    ("تنها", "تنها"), ("نهایی", "نهایی"), ("منهای", "منهای"),
    # "ی"/"ای" after a silent final "ه"; a sounded "ه" (after "ا" or "و") takes none.
    ("همهی", "همه" + Z + "ی"), ("حرفهای", "حرفه" + Z + "ای"), ("اندازهای", "اندازه" + Z + "ای"),
    ("ماهی", "ماهی"), ("گروهی", "گروهی"), ("بدهی", "بدهی"),
    # After "یه" only the listed words whose "ه" is silent.
    ("پایهی", "پایه" + Z + "ی"), ("بقیهی", "بقیه" + Z + "ی"), ("کیهی", "کیهی"),
    ("کردهاید", "کرده" + Z + "اید"),
    # Participles and compounds.
    ("ثبتشدهی", "ثبت" + Z + "شده" + Z + "ی"), ("تأییدشدهای", "تأییدشده" + Z + "ای"),
    ("بررسینشدهای", "بررسی" + Z + "نشده" + Z + "ای"), ("پیشپرداخت", "پیش" + Z + "پرداخت"),
    ("ثبتنامهای", "ثبت" + Z + "نام" + Z + "های"), ("همهاندازهها", "همه" + Z + "اندازه" + Z + "ها"),
    ("جستوجوی", "جست" + Z + "وجوی"), ("قدمبهقدم", "قدم" + Z + "به" + Z + "قدم"),
]

LINES = [
    # The escape in code, the joiner itself in a comment; joiners already written stay as they are.
    ('f(QStringLiteral("همهی پکیجها"));\n', 'f(QStringLiteral("همه\\u200cی پکیج\\u200cها"));\n'),
    ('// The label "همهی رزروها".\n', '// The label "همه' + Z + 'ی رزروها".\n'),
    ('x("پکیج\\u200cها", "پیش' + Z + 'پرداخت");\n', 'x("پکیج\\u200cها", "پیش' + Z + 'پرداخت");\n'),
    # A marked line stays joined.
    ('{u"همهسایزها", x},  // fix-zwnj: keep\n', '{u"همهسایزها", x},  // fix-zwnj: keep\n'),
    # Only quoted text is touched.
    ("int پکیجها = 0;\n", "int پکیجها = 0;\n"),
]

failures = 0
for word, want in WORDS:
    got = fz.fix_word(word).replace(fz.MARK, Z)
    if got != want:
        failures += 1
        print(f"{word}: got {got!r}, want {want!r}")
for line, want in LINES:
    got = fz.fix_line(line)
    if got != want:
        failures += 1
        print(f"{line!r}: got {got!r}, want {want!r}")
sys.exit(1 if failures else 0)
