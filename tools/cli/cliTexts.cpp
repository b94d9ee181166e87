/*
 * Builds the short texts of the terminal page. The two functions with values to fill in format
 * into a local buffer and return a copy, while the two help functions return string literals,
 * which live as long as the program and must not be freed. The help texts describe the same
 * commands in two languages, so a change to a command has to be made in both.
 */
#include "cliTexts.h"

#include <cstdio>

std::string cliAnswerText(NetAnswerKind kind, bool accepted, const TagTime& at) {
    // A kind other than Call is worded as a short message, so a further kind would need its own
    // case here.
    const char* what = kind == NetAnswerKind::Call ? "呼叫" : "短信";
    char b[80];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d 读卡器%s%s", at.hour, at.minute, at.second,
                  accepted ? "已接受" : "拒绝", what);
    return b;
}

std::string cliRecvBufferNotice(int asked, int granted) {
    // A larger grant than asked is also fine and gives no notice. Asked 4194304 and granted
    // 212992, the text names both and suggests rmem_max=4194304, which is why asked is passed
    // twice.
    if (granted >= asked) return "";
    char b[256];
    std::snprintf(b, sizeof b,
                  "harlowen-cli: the system granted a receive buffer of %d bytes, not the %d "
                  "asked; a burst of reports may be dropped before they are read. To raise "
                  "the limit: sysctl -w net.core.rmem_max=%d",
                  granted, asked, asked);
    return b;
}

// Adjacent literals join into one string, so a line needs its own \n; the last has none, leaving
// the ending to the caller.
const char* cliCommandHelp() {
    return "n / p                 翻页\n"
           "call SUB TAG MODE     呼叫标签：每秒重发一次，直到 stop\n"
           "stop                  结束呼叫\n"
           "sms SUB TAG NO TEXT   发送短信，编号 NO 为 0 到 40000\n"
           "find [SUB] TAG        查找标签并翻到它所在的页\n"
           "export FILE           导出标签列表（CSV）\n"
           "help                  显示本说明\n"
           "quit                  退出\n"
           "提醒模式 MODE：0 绿灯  1 绿灯+蜂鸣器  2 红灯  3 红灯+蜂鸣器  4 绿灯+红灯  "
           "5 绿灯+红灯+蜂鸣器\n"
           "SUB 为分站号 0 到 33，TAG 为标签ID（十进制）";
}

const char* cliCommandHelpEnglish() {
    return "Commands on standard input (on the terminal page, or with --json):\n"
           "  n / p                page the table\n"
           "  call SUB TAG MODE    call a tag: light and buzzer; the call is sent again\n"
           "                       every second until stop\n"
           "  stop                 end the call (light mode 255)\n"
           "  sms SUB TAG NO TEXT  send short message number NO (0..40000)\n"
           "  find [SUB] TAG       turn to the page holding the tag\n"
           "  export FILE          write every record as CSV\n"
           "  help                 show the commands and light modes\n"
           "  quit                 end\n"
           "SUB is the substation 0..33, TAG the tag id in decimal. Light modes (MODE):\n"
           "  0 green light, 1 green light and buzzer, 2 red light, 3 red light and buzzer,\n"
           "  4 green and red light, 5 green and red light and buzzer.\n"
           "The reader's answer (accepted or refused) is shown on the status line.";
}
