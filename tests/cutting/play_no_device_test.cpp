// Without an audio device the play job ends at once with the system's reason (waveOut's words).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/play_runner.h"

namespace {

TEST(PlayNoDevice, TheJobSaysThereIsNoAudioOutputDevice) {
  if (waveOutGetNumDevs() > 0) GTEST_SKIP() << "this system has an audio output device";
  fixture::PlayedFile file(std::string(TRIMMOX_SAMPLES_DIR) + "/cbr128_44k_js.mp3");
  ASSERT_TRUE(file.scan.ready);
  fixture::PlayRunner runner(file);
  CloseFile(file.scan.file);  // Windows opens a file for one reader at a time
  runner.Start(10, 20, PlayChoice::Range);
  const std::string text = runner.Wait();
  const std::string said = "No audio output device: ";
  EXPECT_EQ(text.rfind(said, 0), 0u) << text;
  EXPECT_GT(text.size(), said.size() + 4) << text;
}

}  // namespace
