// What the configuration tools say about the link: the port that does not
// open or is gone, and the link's events (cfgLinkEvents.h) as the message
// boxes of sorvanta-cfg and the errors of sorvanta-cli show them.
#pragma once

// Boxes of the pages, no caption.
constexpr const char* CFG_TEXT_OPEN_FAILED = "打开串口失败";
constexpr const char* CFG_TEXT_NO_ANSWER = "不能和设备正常通信，请检查设备是否上电";
// A configuration page cannot reopen the port that was asked: it is gone.
constexpr const char* CFG_TEXT_PORT_GONE = "串口已不存在，请重新选择串口";
// The reader that answered last is of another kind than the page: its record
// would not fit that reader.
constexpr const char* CFG_TEXT_OTHER_KIND = "设备类型与当前页面不符，请重新打开串口";

// Boxes of the replies, with this caption.
constexpr const char* CFG_TEXT_SET_OK = "配置成功";
constexpr const char* CFG_TEXT_OLD_READER = "网络读卡器版本低，请用旧版本的配置工具";
constexpr const char* CFG_CAPTION_HINT = "提示";
