/*
 * Each text function converts its UTF-8 literal to code page 936 on its first call and keeps the
 * result in a function-local static string, whose reference it returns.
 */
#include "download/dariziv/Texts.h"

#include "platform/codepage.h"

namespace DARIZIV {

// The macro defines one such function for each name and literal pair.
#define DARIZIV_TEXT(name, utf8)                                 \
  const std::string& name() {                                    \
    static const std::string text = platform::Utf8ToCp936(utf8); \
    return text;                                                 \
  }

DARIZIV_TEXT(TextInitialised, "初始化成功")
DARIZIV_TEXT(TextResolvingPrefix, "查找服务器: ")
DARIZIV_TEXT(TextConnectingPrefix, "连接服务器: ")
DARIZIV_TEXT(TextConnected, "连接服务器成功!")
DARIZIV_TEXT(TextRedirected, "文件重新定位")
DARIZIV_TEXT(TextDownloadBegins, "开始下载文件")
DARIZIV_TEXT(TextDownloadEnded, "下载结束")
DARIZIV_TEXT(TextDownloadFailed, "下载失败")
DARIZIV_TEXT(TextFileNotCreated, "本地文件创建失败: ")
DARIZIV_TEXT(TextWriteFailed, "写本地文件是发生异常")

#undef DARIZIV_TEXT

}  // namespace DARIZIV
