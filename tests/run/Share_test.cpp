// Sharing from the game-over screen: a picture of the finished frame, written as PNG into the
// data directory and handed to the share sheet.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RunFixture.h"
#include "platform/Backend.h"
#include "run/GhostLink.h"
#include "run/RunRecording.h"
#include "run/RunSession.h"
#include "support/Picture.h"

namespace sf::test {
namespace {

uint32_t BigEndian(const std::vector<unsigned char>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

TEST_F(RunFixture, ShareWritesThePictureOfTheFrameAndHandsItOn) {
  // The headless backend draws a picture when one is asked for.
  std::unique_ptr<Backend> backend = MakeHeadlessBackend({true, false});
  std::string error;
  ASSERT_TRUE(backend->Open(error)) << error;

  StartPlaying(Record(0, 0));
  StepDown(2);
  Die();
  Step(60);  // the screen as a player sees it before sharing
  const std::string file = dir_.string() + "/screenshot.png";
  ASSERT_FALSE(std::filesystem::exists(file));

  ASSERT_TRUE(Press("btn_share"));  // written at the end of the frame of the tap
  EXPECT_EQ(Sharing::TakeShared(), Strings{file});
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "no picture at " << file;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin())) << "a PNG file";
  EXPECT_EQ(BigEndian(bytes, 16), static_cast<uint32_t>(Screen::width)) << "the whole screen";
  EXPECT_EQ(BigEndian(bytes, 20), static_cast<uint32_t>(Screen::height));
  EXPECT_TRUE(Shown("GameOverPanel")) << "sharing leaves the screen as it was";

  // The picture shows the game-over screen: the score in its colour on the card, and each of
  // the three buttons in its own colour where it stands. A blank or a wrong frame has none.
  Picture picture(file);
  ASSERT_TRUE(picture.ok()) << IMG_GetError();
  auto* score = Find<Label>("currentScoreText_gameover");
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(score->text, "2");
  const Rect scoreRect = score->GetComponent<UIRect>()->ScreenRect();
  const double text = picture.ShareNear(scoreRect, score->color);
  EXPECT_GT(text, 0.005) << "the score's digits";
  EXPECT_LT(text, 0.8) << "the score's digits on the card";
  for (const char* name : {"btn_home", "btn_restart", "btn_share"}) {
    auto* plate = Find<Image>(name);
    ASSERT_NE(plate, nullptr) << name;
    EXPECT_GT(picture.ShareNear(plate->GetComponent<UIRect>()->ScreenRect(), plate->color), 0.3)
        << name << " in its colour";
  }
  // The run's code, small in the bottom corner, and the message and link that go with it.
  const std::string& code = RunSession::Get().code();
  auto* codeLabel = Find<Label>("lab_runCode");
  ASSERT_NE(codeLabel, nullptr);
  EXPECT_EQ(codeLabel->text, "Run " + code);
  const Rect corner = codeLabel->GetComponent<UIRect>()->ScreenRect();
  EXPECT_GT(corner.y, Screen::height * 0.9f) << "at the bottom";
  EXPECT_GT(picture.ShareNear(corner, codeLabel->color), 0.01) << "the code's letters in the picture";
  EXPECT_EQ(Sharing::lastMessage(), "Can you beat 2 on my staircase?");
  // The link carries the run itself for a friend to race: its staircase, to the fall.
  const std::string query = Sharing::lastQuery();
  const std::string head = "?run=" + code + "#ghost=";
  ASSERT_EQ(query.rfind(head, 0), 0u) << query;
  std::vector<uint8_t> run;
  ASSERT_EQ(ghostlink::Decode(query.substr(head.size()), run), "");
  RunRecording carried;
  ASSERT_EQ(runfile::Decode(run, carried), "");
  EXPECT_EQ(carried.start.code, code);
  EXPECT_EQ(carried.moves.size(), 3u) << "two steps and the wrong one";
  EXPECT_GE(carried.deathFrame, 0);

  backend.reset();
}

TEST_F(RunFixture, ShareReplacesALinkPlantedUnderThePicturesNameAndLeavesItsTargetAlone) {
  std::unique_ptr<Backend> backend = MakeHeadlessBackend({true, false});
  std::string error;
  ASSERT_TRUE(backend->Open(error)) << error;
  const std::string file = dir_.string() + "/screenshot.png";
  const std::string target = dir_.string() + "-someone-elses-file";
  { std::ofstream(target) << "precious"; }
  ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);

  StartPlaying(Record(0, 0));
  StepDown(2);
  Die();
  ASSERT_TRUE(Press("btn_share"));
  EXPECT_EQ(Sharing::TakeShared(), Strings{file});
  std::ifstream kept(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_GT(std::filesystem::file_size(file), 33u) << "the picture is there";
  for (auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  std::filesystem::remove(target);
  backend.reset();
}

}  // namespace
}  // namespace sf::test
