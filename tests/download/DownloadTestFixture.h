// A scratch launcher folder (current directory, with its "temp_d"), libcurl initialised and
// a local HTTP server.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "download/CAutoDownload_Curl.h"
#include "download/curl_global/CurlGlobal.h"
#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"

namespace qmtest {

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() : changeDir_(scratch.path()) { WriteFile(scratch / "temp_d/.keep", ""); }
  void SetUp() override {
    ASSERT_TRUE(curl.held());
    ASSERT_TRUE(server.ok());
  }

  // Bytes that differ from position to position, so that a misplaced block shows.
  static std::string Body(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (auto& c : bytes) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    return bytes;
  }

  // Start, Run, Wait as every caller does; returns the final state.
  static uint32_t Download(CAutoDownload& downloader, const std::string& url, const std::string& path,
                           platform::WindowHandle window = 0, uint32_t id = 7) {
    if (!downloader.Start(url.c_str(), path.c_str(), window, id)) return downloader.GetState();
    downloader.Run();
    downloader.Wait(true);
    return downloader.GetState();
  }

  std::string LogText() const { return Exists(scratch / "Launch.log") ? ReadFile(scratch / "Launch.log") : ""; }

  ScratchDir scratch;
  CurlGlobalReference curl;
  HttpTestServer server;

 private:
  ChangeDir changeDir_;
};

}  // namespace qmtest
