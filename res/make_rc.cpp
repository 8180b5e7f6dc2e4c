// Writes the Windows programs' resource scripts from the dialog templates and the version, and the
// manifest they share (the common controls of version 6, no elevation, UTF-8 as the code page of
// the 8-bit calls, so that every file name reaches the program as it is, and awareness of each
// monitor's DPI, so that the system lays the dialogs out in the screen's own pixels, from their
// font at that DPI, rather than stretching a picture of them made at 96 DPI):
//   trimmox.rc       Trimmox.exe: the two dialogs, the icon, the version resource, the manifest
//   trimmox-cli.rc   trimmox-cli.exe: the version resource and the manifest
//   trimmox.manifest
// The scripts name res/trimmox.ico and res/trimmox.manifest: the resource compiler finds them
// through its include path (the project's folder and the build's), as it finds the headers.
//
// Usage: make_rc FOLDER

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include "res/dialog_style.h"
#include "res/dialog_templates.h"
#include "res/resource_ids.h"
#include "res/version.h"

namespace {

// The resource compiler adds these to the style of every CONTROL statement; a control without
// one of them must say so with NOT.
constexpr uint32_t kImpliedControlBits = style::kChild | style::kVisible;

// Resource script strings double their quotes.
std::string Quoted(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"') quoted += '"';
    quoted += *c;
  }
  return quoted + "\"";
}

std::string Hex(uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string StyleExpression(uint32_t word) {
  std::string expression = Hex(word);
  const uint32_t missing = kImpliedControlBits & ~word;
  if (missing != 0) expression += " | NOT " + Hex(missing);
  return expression;
}

void WriteDialog(std::ostream& out, const DialogTemplate& dialog) {
  out << dialog.id << " DIALOG " << dialog.x << ", " << dialog.y << ", " << dialog.width << ", "
      << dialog.height << "\n"
      << "STYLE " << Hex(dialog.style) << "\n"
      << "CAPTION " << Quoted(dialog.caption) << "\n"
      << "FONT " << dialog.pointSize << ", " << Quoted(dialog.fontName) << "\n"
      << "BEGIN\n";
  for (const ControlTemplate& control : dialog.controls) {
    // An icon static's text is the icon resource it shows.
    const std::string text =
        control.icon != 0 ? std::to_string(control.icon) : Quoted(control.text);
    out << "  CONTROL " << text << ", " << control.id << ", "
        << Quoted(ClassName(control.controlClass)) << ", "
        << StyleExpression(control.style) << ", " << control.x << ", "
        << control.y << ", " << control.width << ", " << control.height << "\n";
  }
  out << "END\n\n";
}

void WriteVersion(std::ostream& out, const char* description) {
  const std::string dotted = Quoted(VersionText('.').c_str());
  const std::string name = Quoted(kProductName);
  out << "1 VERSIONINFO\n"
      << "FILEVERSION " << VersionText(',') << "\n"
      << "PRODUCTVERSION " << VersionText(',') << "\n"
      << "FILEFLAGSMASK 0x3F\n"
      << "FILEFLAGS 0x0\n"
      << "FILEOS 0x40004\n"  // 32-bit Windows of the NT line
      << "FILETYPE 0x1\n"    // an application
      << "FILESUBTYPE 0x0\n"
      << "BEGIN\n"
      << "  BLOCK \"StringFileInfo\"\n"
      << "  BEGIN\n"
      << "    BLOCK \"040904E4\"\n"  // US English, the Western ANSI code page 1252
      << "    BEGIN\n"
      << "      VALUE \"FileDescription\", " << Quoted(description) << "\n"
      << "      VALUE \"FileVersion\", " << dotted << "\n"
      << "      VALUE \"ProductName\", " << name << "\n"
      << "      VALUE \"ProductVersion\", " << dotted << "\n"
      << "    END\n"
      << "  END\n"
      << "  BLOCK \"VarFileInfo\"\n"
      << "  BEGIN\n"
      << "    VALUE \"Translation\", 0x409, 1252\n"
      << "  END\n"
      << "END\n";
}

void WriteScriptStart(std::ostream& out) {
  out << "// Written by make_rc from the program's dialog templates and version.\n\n"
      << "LANGUAGE 9, 1\n\n"  // US English
      << "1 24 \"res/trimmox.manifest\"\n\n";
}

void WriteWindowScript(std::ostream& out) {
  WriteScriptStart(out);
  out << IDI_APP << " ICON \"res/trimmox.ico\"\n\n";
  WriteDialog(out, kMainDialogWithStrip);
  WriteDialog(out, kAboutDialog);
  WriteDialog(out, kSplitDialog);
  WriteVersion(out, kProductName);
}

void WriteCommandLineScript(std::ostream& out) {
  WriteScriptStart(out);
  WriteVersion(out, kCommandLineDescription);
}

void WriteManifest(std::ostream& out) {
  out << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name=")" << kProductName << R"(" version=")" << VersionText('.')
      << R"(" processorArchitecture="*"/>
  <description>)" << kProductName << R"(</description>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>
    </windowsSettings>
  </application>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
</assembly>
)";
}

bool WriteFile(const std::string& path, void (*write)(std::ostream&)) {
  std::ofstream out(path, std::ios::binary);
  write(out);
  out.close();
  if (!out) std::fprintf(stderr, "make_rc: can't write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rc FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool written = WriteFile(folder + "/trimmox.rc", WriteWindowScript) &&
                       WriteFile(folder + "/trimmox-cli.rc", WriteCommandLineScript) &&
                       WriteFile(folder + "/trimmox.manifest", WriteManifest);
  return written ? 0 : 1;
}
