// Every refusal of the control page, one table per button: the inputs in
// the page's order and what the operator is told. The rules, the page over
// fake controls and the real window each run the whole table. Every case
// also fills the inputs checked after the one that fails with values that
// fail too, so a check made out of order shows.
#pragma once

#include <string>

// caption nullptr: the system's own caption, with the information icon.
struct PageRefusal {
    const char* text;
    const char* caption;
};

constexpr const char* kTip = "提示";

// What a message box or the fake controls show: "text | caption".
inline std::string refusalShown(const PageRefusal& r) {
    return std::string(r.text) + " | " +
           (r.caption ? r.caption : "(system caption), information icon");
}

struct StartRefusal {
    const char *port, *name, *password;
    PageRefusal told;
};
constexpr StartRefusal kStartRefusals[] = {
    {"", "", "", {"云端端口不能为空", kTip}},
    {"-1", "", "", {"云端端口格式不对", kTip}},
    // Only a whole number 1..65535 is listened on.
    {"ab12", "", "", {"云端端口格式不对", kTip}},
    {"0", "", "", {"云端端口格式不对", kTip}},
    {"99999", "", "", {"云端端口格式不对", kTip}},
    {"65536", "", "", {"云端端口格式不对", kTip}},
    {"88 00", "", "", {"云端端口格式不对", kTip}},
    {"+8800", "", "", {"云端端口格式不对", kTip}},
    {"8800", "", "", {"设备名称不能为空", kTip}},
    {"8800", "dev001", "", {"设备密码不能为空", kTip}},
};

// The listening port does not open: netServerOpen's result.
struct OpenRefusal {
    int serverOpenResult;
    PageRefusal told;
};
constexpr OpenRefusal kOpenRefusals[] = {
    {2, {"侦听端口已被占用", kTip}},
    {1, {"打开侦听端口失败", kTip}},
};

struct CallRefusal {
    const char *tag, *substation;
    bool green, red, buzzer;
    PageRefusal told;
};
constexpr CallRefusal kCallRefusals[] = {
    {"", "", false, false, false, {"请输入要呼叫的标签ID", kTip}},
    {"5", "", false, false, false, {"请输入分站号", kTip}},
    {"5", "-1", false, false, false, {"分站号不能小于0", kTip}},
    {"5", "34", false, false, false, {"分站号不能大于33", kTip}},
    {"5", "33", false, false, true, {"请选择一种灯模式", nullptr}},
};

struct SmsRefusal {
    const char *tag, *substation, *number;
    PageRefusal told;
};
constexpr SmsRefusal kSmsRefusals[] = {
    {"", "", "", {"请输入要接收短消息的标签ID", kTip}},
    {"1", "", "", {"请输入分站号", kTip}},
    {"1", "-3", "", {"分站号不能小于0", kTip}},
    {"1", "34", "", {"分站号不能大于33", kTip}},
    {"1", "0", "", {"请输入短信编号", kTip}},
    {"1", "0", "-1", {"短信编号不能小于0", kTip}},
    {"1", "0", "40001", {"短信编号不能大于40000", kTip}},
};
