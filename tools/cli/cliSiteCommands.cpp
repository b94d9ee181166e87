/*
 * Turns one typed line into a CliSiteCommand. The first word picks the path: call, sms, stop and
 * table take a reader's name as their second word, which is cut out so that cliParseCommand sees a
 * line without it; other verbs go to it whole. When the reader is missing or unknown,
 * cliParseCommand is not called and the reason stands in refusal.
 */
#include "cliSiteCommands.h"

#include <sstream>

CliSiteCommand cliParseSiteCommand(const std::string& line,
                                   const std::function<bool(const std::string&)>& knows) {
    CliSiteCommand c;
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb.empty()) return c;
    const bool toReader = verb == "call" || verb == "sms" || verb == "stop" || verb == "table";
    if (!toReader) {
        c.command = cliParseCommand(line);
        // Paging and export belong to one table; the site has many.
        const CliVerb v = c.command.verb;
        if (v == CliVerb::NextPage || v == CliVerb::PrevPage || v == CliVerb::Export) {
            // Replaced as a whole, so that nothing else cliParseCommand filled in travels along
            // with Unknown.
            c.command = CliCommand{};
            c.command.verb = CliVerb::Unknown;
        }
        return c;
    }
    in >> c.reader;
    // rest keeps its leading space, which parts verb and arguments again below: "call R1 3 1201 0"
    // leaves " 3 1201 0", and cliParseCommand gets "call 3 1201 0".
    std::string rest;
    std::getline(in, rest);
    if (c.reader.empty()) {
        c.refusal = "请输入读卡器的设备名称";
    } else if (!knows(c.reader)) {
        c.refusal = "站点中没有读卡器 " + c.reader;
    } else if (verb == "table") {
        // Set even when the line is then refused for extra words, so callers must ask refused()
        // before they look at table.
        c.table = true;
        // A carriage return counts as blank, so lines piped with CRLF endings pass.
        if (rest.find_first_not_of(" \t\r") != std::string::npos)
            c.refusal = "table 只带一个读卡器的设备名称";
    } else {
        c.command = cliParseCommand(verb + rest);
    }
    return c;
}

const char* cliSiteCommandHelp() {
    return "call READER SUB TAG MODE     呼叫读卡器 READER 下的标签：每秒重发一次，直到 stop\n"
           "stop READER                  结束对该读卡器的呼叫\n"
           "sms READER SUB TAG NO TEXT   经读卡器 READER 发送短信，编号 NO 为 0 到 40000\n"
           "find [SUB] TAG               在整个站点查找标签\n"
           "table READER                 显示一个读卡器的标签列表\n"
           "help                         显示本说明\n"
           "quit                         退出\n"
           "READER 为读卡器的设备名称；提醒模式 MODE：0 绿灯  1 绿灯+蜂鸣器  2 红灯  "
           "3 红灯+蜂鸣器  4 绿灯+红灯  5 绿灯+红灯+蜂鸣器\n"
           "SUB 为分站号 0 到 33，TAG 为标签ID（十进制）";
}

const char* cliSiteCommandHelpEnglish() {
    return "Commands on standard input (on the terminal page, or with --json):\n"
           "  call READER SUB TAG MODE    call a tag through reader READER (its device\n"
           "                              name); sent again every second until stop\n"
           "  stop READER                 end that reader's call\n"
           "  sms READER SUB TAG NO TEXT  send short message NO (0..40000) through READER\n"
           "  find [SUB] TAG              every reader whose table holds the tag\n"
           "  table READER                one reader's rows (a \"table\" event with --json)\n"
           "  help                        show the commands and light modes\n"
           "  quit                        end\n"
           "SUB is the substation 0..33, TAG the tag id in decimal; light modes as for\n"
           "listen (0 green ... 5 green and red light and buzzer).";
}
