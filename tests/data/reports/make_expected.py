#!/usr/bin/env python3
# Writes the expected CSV files of the export tests, composed field by field
# from the file format (not from the program): Windows-1250, CR LF.
import os

here = os.path.dirname(os.path.abspath(__file__))
CRLF = "\r\n"


def b(n):
    return " " * n


def r(text, width):
    return text.rjust(width)


def write(name, lines):
    with open(os.path.join(here, name), "wb") as f:
        f.write("".join(line + CRLF for line in lines).encode("cp1250"))


# Texts of the English language table.
T = {
    125: "ThermoPoint test", 167: "- Quorivantel -", 168: "- VQ-21 -", 169: "- VQ-16K -",
    170: "Data Collector ID :       ", 171: "Data Collector note :     ",
    172: "Entlist file name :       ", 173: "System clock :            ",
    174: "Logger clock :            ", 175: "Last Logg Clock Setting : ",
    176: "Valid records number :    ", 181: "Time limit value :        ",
    182: "min. [min] ", 183: "max. [min] ", 185: ">> Between checking :     ",
    186: ">> Round time :           ", 187: ">> Rest time :            ",
    188: "Records >>>", 190: "Date : ", 192: " Type : ", 194: " Notes :     ",
    197: "|Relative Time:", 201: "Data file name :          ",
    202: "Collector temperature: ", 203: "Battery voltage:", 211: "Save date:                ",
    404: "Entlist number:", 405: "ID code:     ", 406: "Entlist date:   ", 407: "Designation:",
    408: "Notes:     ",
}
ENTLIST_FILE = "/qv/lajstrom.dat"
NOW = "13/11/2026 07:00:00"


def limit(label, legend, lo, hi):
    return T[label][:21] + legend + b(10) + lo + ";" + b(10) + hi + ";"


def records_header(prefix, title, name, rom, fw_text, mech, note, rows):
    collector = T[170] + ";" + rom[:16] + ";  SW ver: " + fw_text
    if mech is not None:
        collector += "; ;" + b(10) + mech
    collector += ";"
    return [
        prefix + T[title] + CRLF,
        T[201] + ";" + CRLF + name,
        T[172] + ";" + CRLF + ENTLIST_FILE,
        collector,
        T[173] + ";" + NOW + ";",
        T[174] + ";" + "13/11/2026" + " " + "06:59:58" + ";",
        T[175] + ";" + "01/11/2026" + " " + "08:00:00" + ";",
        T[171] + ";" + CRLF + note + "; ",
        T[181] + ";" + b(5) + T[182] + ";" + b(5) + T[183] + ";",
        limit(185, "[*  ];", "0000.0", "0060.0"),
        limit(186, "[*K:];", "0060.0", "0120.0"),
        limit(187, "[*P:];", "0000.0", "0030.0"),
        T[176] + ";" + "%03d" % rows + CRLF,
    ]


def column_heads(new_collector, new_format):
    h = (T[190] + b(12) + ";" + T[197][-14:] + ";" + b(2) + T[192] + b(3) + ";" + b(2) + T[405] + "   ;"
         + b(2) + T[407] + "    ;" + b(2) + T[194] + b(19) + ";" + b(4) + T[406] + "  ;" + T[404] + ";"
         + b(2) + T[125][:11] + ": ;")
    if new_collector:
        h += b(2) + T[202] + ";" + b(2) + T[203] + ";"
        if new_format:
            h += ";     >>>     ;"
    return h


def record(date, rel, kind, rid, entry, props):
    line = date + ";" + " " + rel + ";" + b(2) + r(kind, 10) + ";" + b(2) + r(rid, 16) + ";"
    if entry:
        designation, notes, edate, number = entry
        line += designation + ";" + notes + ";" + b(2) + edate + ";" + b(2) + r(str(number), 13) + ";"
    else:
        line += b(18) + ";" + b(34) + ";" + b(22) + ";" + b(15) + ";"
    return line + b(2) + props + ";"


# The register of the records file: entry 1 a round end, 2 a round start
# with a quote and ";" in its designation, 3 a checkpoint without a date.
KIND = "Checkpoint "  # 11 characters, as the decoder keeps them
ID1, ID2, ID3 = "A1000000000000F1", "A2000000000000F1", "A3000000000000F1"
# Stored texts have their full lengths; the notes (30) are right-aligned in 32.
NO_DATE = "    -  -  "
E1 = ("  " + "Kapu ő".ljust(16), b(4) + "<. round end".ljust(30), "01/11/2026", 1)
E2 = ('"' + "  " + 'Gate "7";B'.ljust(16).replace('"', '""') + '"', b(4) + ">. round start".ljust(30),
      "01/11/2026 08:15:00", 2)
E3 = ("  " + "Shed".ljust(16), b(4) + "no date".ljust(30), NO_DATE + b(2) + "  :  :  ", 3)

note = ("Night; north " + "x" * 300)[:250]
note = '"' + note + '"'
lines = records_header("AF> ", 168, "export_0123456789ABCDEF.csv", "0123456789ABCDEF", "41",
                       "Mech. status: 0012 / 034", note, 9)
lines += [T[188] + CRLF, column_heads(True, True)]
lines += [
    record("12/11/2026 22:00:00", b(13), KIND, "0000000000000101", None, ""),
    record("12/11/2026 22:12:34", b(6) + "0:12:34", KIND, "0000000000000102", None, "22.5; 3.61"),
    record("12/11/2026 22:13:04", " <." + b(3) + "0:00:30", KIND, ID1, E1, ""),
    record("12/11/2026 22:20:00", " P:" + b(3) + "0:06:56", KIND, ID2, E2, "; Intensity: 07"),
    record("12/11/2026 23:50:00", "*" + b(5) + "1:30:00", KIND, "", None, ""),
    record("12/11/2026 23:50:05", " K:" + b(3) + "1:30:05", KIND, ID1, E1, ""),
    record(NO_DATE + b(1) + "  :  :  ", b(14), KIND, ID3, E3, ""),
    record("12/11/2026 23:55:00", b(14), KIND, ID3, E3, ""),
    record("12/11/2026 23:54:55", "*" + b(4) + "-0:00:05", KIND, "0000000000000109", None, ""),
]
write("records_vq21.csv", lines)

# Older collector without a dated record: the file ends after the count.
write("records_none.csv",
      records_header("", 169, "none.CSV", "", "40", None, "", 0))

# The register: entry 7, a midnight date, a stored text without a date.
REG_HEAD = [
    T[167] + CRLF,
    T[201] + ";" + "register.csv",
    T[172] + ";" + ENTLIST_FILE,
    T[211] + ";" + NOW + CRLF,
    T[404] + ";" + b(2) + T[405] + "   ;" + b(2) + T[407] + "    ;" + b(2) + T[408] + b(21) + ";" + b(2) + T[406]
    + b(6) + ";",
]


def entry(number, rid, designation, notes, date):
    return (r(str(number), 15) + ";" + b(2) + rid + ";" + designation + ";" + notes + ";" + b(2) + date + b(2)
            + ";")


write("register.csv", REG_HEAD + [
    entry(7, ID1, b(2) + "Kapu ő".ljust(16), b(4) + "<. round end".ljust(30), "01/11/2026"),
    entry(12, ID2, '"' + b(2) + 'Gate "7";B'.ljust(16).replace('"', '""') + '"', '"' + b(4) + "line\r\nbreak".ljust(30) + '"', "01/11/2026 08:15:00"),
    entry(345, ID3, b(2) + "Shed".ljust(16), b(4) + "no date".ljust(30), NO_DATE + b(2) + "  :  :  "),
])
write("register_empty.csv", REG_HEAD)
