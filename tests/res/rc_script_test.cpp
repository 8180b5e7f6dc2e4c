// The resource script that make_rc writes holds the templates unchanged; when the resource
// compiler is at hand, the compiled resources hold them too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "res/dialog_templates.h"
#include "res/version.h"
#include "tests/res/rc_script.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "can't read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool SameClassName(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// The style word that a CONTROL statement gives its control: the compiler adds the child and
// visible bits, then takes away what NOT names.
uint32_t CompiledStyle(const ScriptControl& control) {
  return (control.style | style::kChild | style::kVisible) & ~control.cleared;
}

// A script written back from compiled resources states each word as it is stored.
uint32_t StoredStyle(const ScriptControl& control) {
  EXPECT_EQ(control.cleared, 0u);
  return control.style;
}

void ExpectDialogHoldsTemplate(const std::vector<ScriptDialog>& dialogs,
                               const DialogTemplate& expected,
                               uint32_t (*styleOf)(const ScriptControl&)) {
  SCOPED_TRACE(testing::Message() << "dialog " << expected.id);
  const ScriptDialog* dialog = FindScriptDialog(dialogs, expected.id);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->x, expected.x);
  EXPECT_EQ(dialog->y, expected.y);
  EXPECT_EQ(dialog->width, expected.width);
  EXPECT_EQ(dialog->height, expected.height);
  EXPECT_EQ(dialog->style, expected.style);
  EXPECT_EQ(dialog->caption, expected.caption);
  EXPECT_EQ(dialog->pointSize, expected.pointSize);
  EXPECT_EQ(dialog->fontName, expected.fontName);
  ASSERT_EQ(dialog->controls.size(), expected.controls.size());
  for (size_t i = 0; i < expected.controls.size(); ++i) {
    const ControlTemplate& want = expected.controls[i];
    const ScriptControl& got = dialog->controls[i];
    SCOPED_TRACE(testing::Message() << "control " << i + 1);
    EXPECT_EQ(got.textIsResource, want.icon != 0);
    EXPECT_EQ(got.text, want.icon != 0 ? std::to_string(want.icon) : std::string(want.text));
    EXPECT_EQ(got.id, static_cast<uint16_t>(want.id));
    EXPECT_TRUE(SameClassName(got.className, ClassName(want.controlClass))) << got.className;
    EXPECT_EQ(styleOf(got), want.style)
        << std::hex << "0x" << styleOf(got) << " for 0x" << want.style;
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
  }
}

// The version resource and the manifest, in the form both scripts write them (the compiler
// writes a space after each comma of a list of numbers, make_rc none).
void ExpectVersionAndManifest(const std::string& script, const char* description) {
  std::string compact = script;
  for (size_t at; (at = compact.find(", ")) != std::string::npos;) compact.erase(at + 1, 1);
  const auto contains = [&](const std::string& text) {
    return compact.find(text) != std::string::npos;
  };
  const std::string numbers = VersionText(',');
  const std::string dotted = std::string("\"").append(VersionText('.')).append("\"");
  const std::string name = std::string("\"").append(kProductName).append("\"");
  EXPECT_TRUE(contains("FILEVERSION " + numbers + "\n"));
  EXPECT_TRUE(contains("PRODUCTVERSION " + numbers + "\n"));
  EXPECT_TRUE(contains("VALUE \"FileVersion\"," + dotted + "\n"));
  EXPECT_TRUE(contains("VALUE \"ProductVersion\"," + dotted + "\n"));
  EXPECT_TRUE(contains("VALUE \"ProductName\"," + name + "\n"));
  EXPECT_TRUE(contains("VALUE \"FileDescription\",\"" + std::string(description) + "\"\n"));
  EXPECT_TRUE(contains("\n1 24 ")) << "no manifest";
}

// The window program's resources beside its dialogs: the version, the manifest and the icon.
void ExpectResourcesBesideTheDialogs(const std::string& script) {
  ExpectVersionAndManifest(script, kProductName);
  const std::string icon = std::string("\n").append(std::to_string(IDI_APP));
  EXPECT_TRUE(script.find(icon + " ICON ") != std::string::npos ||
              script.find(icon + " 14 ") != std::string::npos)
      << "no icon " << IDI_APP;
}

TEST(ResourceScript, HoldsEveryTemplateControlByControl) {
  const std::vector<ScriptDialog> dialogs = ReadScriptDialogs(ReadText(TRIMMOX_RC_FILE));
  EXPECT_EQ(dialogs.size(), 3u);
  ExpectDialogHoldsTemplate(dialogs, kMainDialogWithStrip, CompiledStyle);
  ExpectDialogHoldsTemplate(dialogs, kAboutDialog, CompiledStyle);
  ExpectDialogHoldsTemplate(dialogs, kSplitDialog, CompiledStyle);
}

TEST(ResourceScript, NamesTheIconTheManifestAndTheVersion) {
  const std::string script = ReadText(TRIMMOX_RC_FILE);
  ExpectResourcesBesideTheDialogs(script);
  EXPECT_NE(script.find(std::to_string(IDI_APP) + " ICON \"res/trimmox.ico\""), std::string::npos);
  EXPECT_NE(script.find("1 24 \"res/trimmox.manifest\""), std::string::npos);
}

// The command-line program carries the version and the manifest, and no dialog.
TEST(ResourceScript, TheCommandLineHasTheVersionAndTheManifest) {
  const std::string script = ReadText(TRIMMOX_CLI_RC_FILE);
  ExpectVersionAndManifest(script, kCommandLineDescription);
  EXPECT_TRUE(ReadScriptDialogs(script).empty());
}

// The version data, the build's project version and the manifest's own version agree.
TEST(ResourceScript, OneVersionEverywhere) {
  EXPECT_EQ(VersionText('.'), TRIMMOX_PROJECT_VERSION);
  const std::string manifest = ReadText(TRIMMOX_MANIFEST_FILE);
  EXPECT_NE(manifest.find("name=\"" + std::string(kProductName) + "\" version=\"" +
                          VersionText('.') + "\""),
            std::string::npos);
}

// Compiles the script with the Windows resource compiler and writes the compiled resources
// back as a script: the stored words show what the dialog manager will create.
TEST(ResourceScript, CompilesToTheTemplates) {
  if (std::string(TRIMMOX_WINDRES).empty()) {
    GTEST_SKIP() << "no Windows resource compiler (binutils-mingw-w64 with its gcc)";
  }
  TempDir dir;
  const std::string compiled = dir.File("trimmox.res");
  const std::string back = dir.File("back.rc");
  const std::string windres = std::string("\"") + TRIMMOX_WINDRES + "\"";
  const std::string compile = windres + " -I \"" TRIMMOX_SOURCE_DIR "\" -I \"" TRIMMOX_BINARY_DIR
                              "\" -i \"" TRIMMOX_RC_FILE
                              "\" -O res -o \"" + compiled + "\"";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  const std::string decompile = windres + " -i \"" + compiled + "\" -O rc -o \"" + back + "\"";
  ASSERT_EQ(std::system(decompile.c_str()), 0) << decompile;

  const std::string script = ReadText(back);
  const std::vector<ScriptDialog> dialogs = ReadScriptDialogs(script);
  EXPECT_EQ(dialogs.size(), 3u);
  ExpectDialogHoldsTemplate(dialogs, kMainDialogWithStrip, StoredStyle);
  ExpectDialogHoldsTemplate(dialogs, kAboutDialog, StoredStyle);
  ExpectDialogHoldsTemplate(dialogs, kSplitDialog, StoredStyle);
  ExpectResourcesBesideTheDialogs(script);
  // The icon group holds the two 16-colour images, 32 and 16 pixels.
  EXPECT_NE(script.find(R"("\040\040\020\000", 1, 4,)"), std::string::npos);
  EXPECT_NE(script.find(R"("\020\020\020\000", 1, 4,)"), std::string::npos);
}

}  // namespace
