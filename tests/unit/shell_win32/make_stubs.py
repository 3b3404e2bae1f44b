#!/usr/bin/env python3
"""Writes stub classes for WebView2 interfaces: every method of the
interface and its bases returns E_NOTIMPL, so that a test's fake overrides
only the methods the shell calls. Usage: make_stubs.py WebView2.h OUT NAME..."""
import os
import re
import sys

header_path, out_path, names = sys.argv[1], sys.argv[2], sys.argv[3:]
header = open(header_path, encoding="utf-8", errors="replace").read()

# The C++ form of each interface: "Name : public Base { public: ... };".
blocks = {}
for match in re.finditer(r"\n\s*(\w+) : public (\w+)\s*\{\s*public:(.*?)\n\s*\};", header, re.S):
    blocks[match.group(1)] = (match.group(2), match.group(3))

method = re.compile(r"virtual\s+(?:/\*[^*]*\*/\s*)?(\w+)\s+STDMETHODCALLTYPE\s+(\w+)\((.*?)\)\s*=\s*0;", re.S)


def methods(name):
    base, body = blocks[name]
    inherited = [] if base == "IUnknown" else methods(base)
    return inherited + method.findall(body)


lines = [
    "// Made by make_stubs.py from the WebView2 SDK's header; not edited by hand.",
    "#pragma once",
    "#include <windows.h>",
    "#include <WebView2.h>",
    "#pragma GCC diagnostic push",
    '#pragma GCC diagnostic ignored "-Wunused-parameter"',
    "namespace wexen::test {",
]
for name in names:
    lines.append(f"class {name}Stub : public {name} {{")
    lines.append(" public:")
    lines.append("  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {")
    lines.append("    *out = nullptr;")
    lines.append("    return E_NOINTERFACE;")
    lines.append("  }")
    lines.append("  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }")
    lines.append("  ULONG STDMETHODCALLTYPE Release() override { return 1; }")
    for result, method_name, params in methods(name):
        params = re.sub(r"/\*.*?\*/", "", params, flags=re.S)
        params = " ".join(params.split())
        lines.append(f"  {result} STDMETHODCALLTYPE {method_name}({params}) override {{ return E_NOTIMPL; }}")
    lines.append("};")
lines.append("}  // namespace wexen::test")
lines.append("#pragma GCC diagnostic pop")
os.makedirs(os.path.dirname(out_path), exist_ok=True)
open(out_path, "w", encoding="utf-8").write("\n".join(lines) + "\n")
