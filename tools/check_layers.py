#!/usr/bin/env python3
"""Checks every #include of the project's files against the layers.

    check_layers.py <build>/layers.txt <source root>
    check_layers.py --self-test

layers.txt is written by cmake/Quorivantel.cmake: the layers, lowest first, and
for each library and program the files it owns and what it links. A quoted
include is resolved as the compiler does (the including file's folder, then
src/, then tests/) and fails when

  - a file outside ui/ includes a window header (a ui/ header, or a header of a
    program that links widgets), or names a QtGui/QtWidgets/QtPrintSupport header;
  - a file includes a header of a library its target does not link: a higher
    layer, a library of its own layer, or a dependency nobody declared.

A header-only include links fine, so the link step alone cannot catch these.
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
WINDOW_MODULES = re.compile(r"^(QtGui|QtWidgets|QtPrintSupport|QtOpenGL|QtSvg)/")
SOURCE_SUFFIXES = (".cpp", ".h")
SCANNED = ("src", "tests", "bench", "tools", "fuzz")


class Manifest:
    def __init__(self, text):
        self.layers = []  # [[folder, ...], ...] lowest first
        self.owns = {}  # target -> [path, ...]
        self.deps = {}  # target -> [target or other link item, ...]
        for line in text.splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if fields[0] == "layer":
                self.layers.append(fields[2].split())
            elif fields[0] == "target":
                self.owns[fields[1]] = fields[2].split()
                self.deps[fields[1]] = fields[3].split() if len(fields) > 3 else []
        self._closure = {}

    def closure(self, target):
        if target not in self._closure:
            seen, todo = set(), [target]
            while todo:
                t = todo.pop()
                if t in seen:
                    continue
                seen.add(t)
                todo.extend(d for d in self.deps.get(t, []) if d in self.owns)
            self._closure[target] = seen
        return self._closure[target]

    def is_window(self, target):
        return any(t.endswith("_ui") for t in self.closure(target))

    def owner(self, path):
        best, best_len = None, -1
        for target, paths in self.owns.items():
            for p in paths:
                hit = path == p or (p.endswith("/") and path.startswith(p))
                if hit and len(p) > best_len:
                    best, best_len = target, len(p)
        return best

    def folder_of(self, library):
        """The src/ folder of a library target qv_<folder>[_ui], or None."""
        m = re.fullmatch(r"qv_(.+?)(_ui)?", library)
        if not m or m.group(1).startswith("test_"):
            return None
        return m.group(1)

    def layer_of(self, folder):
        for i, members in enumerate(self.layers):
            if folder in members:
                return i
        return None

    def layer_text(self):
        return " <- ".join(", ".join(m) for m in self.layers)


def resolve(root, including, name):
    """The project file a quoted include names, as a path from root, or None."""
    for base in (os.path.dirname(including), "src", "tests"):
        path = os.path.normpath(os.path.join(base, name))
        if not path.startswith("..") and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def where_declared(target, folder):
    if target.startswith("qv_"):
        return f"src/{folder}/CMakeLists.txt"
    if target.startswith("test_"):
        return "tests/CMakeLists.txt"
    if target.startswith("bench_"):
        return "bench/CMakeLists.txt"
    return "its CMakeLists.txt"


def check_include(m, target, path, name, header):
    """The broken rule as a sentence, or None when the include is sound."""
    owner = m.owner(header)
    if owner is None or owner == target:
        return None
    if m.is_window(owner) and not m.is_window(target):
        return (f'includes the window header "{name}", but {path} is not window code: '
                f"widgets live only in ui/ folders (src/<x>/ui/, tests/<x>/ui/)")
    if owner in m.closure(target) or not owner.startswith("qv_"):
        return None
    mine, theirs = m.folder_of(target), m.folder_of(owner)
    if mine is not None and theirs is not None and mine != theirs:
        my_layer, their_layer = m.layer_of(mine), m.layer_of(theirs)
        if my_layer is not None and their_layer is not None:
            if their_layer > my_layer:
                return (f'includes "{name}" of {theirs}, a higher layer than {mine}; lower layers never '
                        f"include higher ones: {m.layer_text()}")
            if their_layer == my_layer:
                return (f'includes "{name}" of {theirs}, which is in the same layer as {mine}; libraries '
                        f"of one layer never reach each other: {m.layer_text()}")
    return (f'includes "{name}" of {owner}, which {target} does not link: add {owner} to its '
            f"libraries in {where_declared(target, mine)}")


def check(m, root):
    problems, files, includes = [], 0, 0
    for top in SCANNED:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in ("corpus", "data"))
            for n in sorted(names):
                if not n.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, n), root)
                target = m.owner(path)
                if target is None:
                    if top in ("src", "tests"):
                        problems.append(f"{path}: is built by no target; src/<x>/ needs a "
                                        f"qv_library, tests/<x>/ a qv_test line")
                    continue
                files += 1
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        inc = INCLUDE.match(line)
                        if not inc:
                            continue
                        includes += 1
                        kind, name = inc.groups()
                        if kind == "<":
                            if WINDOW_MODULES.match(name) and not m.is_window(target):
                                problems.append(f"{path}:{number}: includes <{name}>, but {path} is not "
                                                f"window code: widgets live only in ui/ folders")
                            continue
                        header = resolve(root, path, name)
                        if header is None:
                            continue  # generated (moc) or outside the project
                        why = check_include(m, target, path, name, header)
                        if why:
                            problems.append(f"{path}:{number}: {why}")
    return problems, files, includes


def run(manifest_path, root):
    with open(manifest_path, encoding="utf-8") as f:
        m = Manifest(f.read())
    problems, files, includes = check(m, root)
    if files == 0 or includes == 0:
        print(f"layers: nothing checked under {root}; is {manifest_path} from this source tree?")
        return 1
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} include(s) break the layers ({files} files checked)")
        return 1
    print(f"layers: {includes} includes in {files} files follow the layers")
    return 0


def self_test():
    """Plants each kind of fault in a small tree and expects each to be named."""
    manifest = "\n".join([
        "layer\t0\tplatform", "layer\t1\tcore", "layer\t2\tregister datafile", "layer\t3\tapp",
        "target\tqv_platform\tsrc/platform/\t",
        "target\tqv_platform_ui\tsrc/platform/ui/\tqv_platform",
        "target\tqv_core\tsrc/core/\tqv_platform",
        "target\tqv_register\tsrc/register/\tqv_core",
        "target\tqv_datafile\tsrc/datafile/\tqv_core",
        "target\tqv_app\tsrc/app/\tqv_core qv_register",
        "target\tqv_app_ui\tsrc/app/ui/\tqv_app qv_platform_ui",
        "target\tquorivantel\tsrc/app/main.cpp\tqv_app_ui",
        "target\tqv_test_support\ttests/support/\tqv_platform",
        "target\tqv_test_main\ttests/support/TestMain.cpp\t",
        "target\tqv_test_main_ui\ttests/support/ui/\t",
        "target\ttest_core\ttests/core/\tqv_core qv_test_support qv_test_main",
        "target\ttest_app_ui\ttests/app/ui/\tqv_app qv_app_ui qv_test_support qv_test_main_ui",
    ])
    files = {
        "src/platform/Dialogs.h": "",
        "src/platform/ui/Grid.h": "#include <QWidget>\n",
        "src/core/Crc.h": '#include "platform/Dialogs.h"\n',
        "src/core/Up.cpp": '#include "core/Crc.h"\n#include "app/State.h"\n',
        "src/core/Gui.cpp": "#include <QtGui/QColor>\n",
        "src/core/Widget.cpp": '#include "platform/ui/Grid.h"\n',
        "src/register/Side.cpp": '#include "datafile/Des.h"\n',
        "src/datafile/Des.h": "",
        "src/app/State.h": '#include "register/Side.h"\n',
        "src/register/Side.h": "",
        "src/app/ui/Main.h": '#include "app/State.h"\n#include "platform/ui/Grid.h"\n',
        "src/app/main.cpp": '#include "app/ui/Main.h"\n',
        "src/app/Stray.cpp": '#include "datafile/Des.h"\n',
        "tests/support/Scripted.h": '#include "platform/Dialogs.h"\n',
        "tests/core/CrcTest.cpp": '#include "core/Crc.h"\n#include "support/Scripted.h"\n'
                                  '#include "app/ui/Main.h"\n#include "Fixture.h"\n',
        "tests/core/Fixture.h": "",
        "tests/app/ui/MainTest.cpp": '#include "app/ui/Main.h"\n#include "core/Fixture.h"\n',
        "tests/orphan/X.cpp": "",
    }
    expected = [
        "src/app/Stray.cpp:1: includes \"datafile/Des.h\" of qv_datafile, which qv_app does not link",
        "src/core/Gui.cpp:1: includes <QtGui/QColor>, but src/core/Gui.cpp is not window code",
        "src/core/Up.cpp:2: includes \"app/State.h\" of app, a higher layer than core",
        "src/core/Widget.cpp:1: includes the window header \"platform/ui/Grid.h\"",
        "src/register/Side.cpp:1: includes \"datafile/Des.h\" of datafile, which is in the same layer",
        "tests/core/CrcTest.cpp:3: includes the window header \"app/ui/Main.h\"",
        "tests/orphan/X.cpp: is built by no target",
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        problems, _, _ = check(Manifest(manifest), root)
    failed = False
    for e in expected:
        if not any(p.startswith(e) for p in problems):
            print(f"self-test: not reported: {e}")
            failed = True
    for p in problems:
        if not any(p.startswith(e) for e in expected):
            print(f"self-test: reported by mistake: {p}")
            failed = True
    print("self-test: " + ("FAILED" if failed else f"all {len(expected)} planted faults named"))
    return 1 if failed else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(run(sys.argv[1], sys.argv[2]))
