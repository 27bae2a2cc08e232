// A big file fetched over several connections from all bases at once ([download] in
// launcher.ini): a base that answers ranges with other bytes cannot spoil the file, because the
// MD5 check fails and the next round takes the whole file from one base alone.
#include <gtest/gtest.h>

#include "Procedure/FetchPolicy.h"
#include "ProcedureFixture.h"
#include "patch/checksum/RvChecksum.h"

namespace qmtest {
namespace {

class SharedBases : public ProcedureFixture {};

TEST_F(SharedBases, BaseThatServesOtherBytesForARangeIsCaughtAndTheFileIsStillExact) {
  WriteFile(Launcher("launcher.ini"),
            ReadFile(Launcher("launcher.ini")) + "[download]\r\nconnections=8\r\nsegmentThresholdMiB=1\r\n");
  HttpTestServer liar;
  ASSERT_TRUE(liar.ok());
  std::string body(8u << 20, '\0');
  uint32_t x = 7;
  for (char& c : body) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  std::string md5;
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeStringHex(body, md5));
  for (HttpTestServer* base : {&m_server, &liar}) {
    base->SetFile("/GH/PCOB/pack.zip", body);
    base->SetBehaviour("/GH/PCOB/pack.zip", HttpPathBehaviour::Paced(4 << 20));
  }
  HttpPathBehaviour lying = HttpPathBehaviour::Paced(4 << 20);
  lying.corruptRanges = true;
  liar.SetBehaviour("/GH/PCOB/pack.zip", lying);

  FetchLabels labels("Procedure\\ProcedureGamePatch");
  labels.md5Mismatch = 394;
  const std::vector<std::string> urls{m_server.Url("/GH/PCOB/pack.zip"), liar.Url("/GH/PCOB/pack.zip")};
  ASSERT_TRUE(FetchFile(*m_manager, 3, FetchRequest(urls, "pack.zip", md5, labels)));
  EXPECT_TRUE(ReadFile(Launcher("pack.zip")) == body) << "the placed file differs";
  // The first round took ranges from the liar and failed its MD5; had the next round shared the
  // bases again, the liar would have spoilt it too.
  EXPECT_GT(liar.BodyBytesSent("/GH/PCOB/pack.zip"), 0);
  const std::string log = Log();
  size_t warnings = 0;
  for (size_t at = log.find("DownFile Md5 Warning"); at != std::string::npos;
       at = log.find("DownFile Md5 Warning", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 1u) << log;
}

}  // namespace
}  // namespace qmtest
