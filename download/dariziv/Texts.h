// The segmented downloader's display and message texts, in the system's code page.
#pragma once

#include <string>

namespace DARIZIV {

const std::string& TextInitialised();       // "初始化成功"
const std::string& TextResolvingPrefix();   // "查找服务器: " (then the host and "...")
const std::string& TextConnectingPrefix();  // "连接服务器: " (then the host and "...")
const std::string& TextConnected();         // "连接服务器成功!"
const std::string& TextRedirected();        // "文件重新定位"
const std::string& TextDownloadBegins();    // "开始下载文件"
const std::string& TextDownloadEnded();     // "下载结束"
const std::string& TextDownloadFailed();    // "下载失败"
const std::string& TextFileNotCreated();    // "本地文件创建失败: " (then path and error)
const std::string& TextWriteFailed();       // "写本地文件是发生异常" (then the error)

}  // namespace DARIZIV
