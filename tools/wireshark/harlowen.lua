-- Wireshark dissector for the reader's UDP link: the "QKRF" frame and the
-- messages of both roles (listening 0x20-0x2C, dialing 0x01-0x10).
-- Load it with `wireshark -X lua_script:harlowen.lua` or copy it into
-- ~/.local/lib/wireshark/plugins/.
--
-- Every length is checked before a field is read: a frame cut short is
-- flagged with an expert item, never a Lua error.

local proto = Proto("harlowen", "Harlowen reader link")

local type_names = {
    [0x01] = "LOGIN_REQ", [0x02] = "LOGIN_ACK", [0x03] = "TAG_REPORT",
    [0x04] = "HEART_BEAT_REQ", [0x05] = "HEART_BEAT_ACK", [0x06] = "LABEL_ALARM",
    [0x07] = "LABEL_ALARM_ACK", [0x08] = "LABEL_ALARM_REJ", [0x09] = "SMS",
    [0x0A] = "SMS_ACK", [0x0B] = "SMS_REJ", [0x0F] = "LINK_REQ", [0x10] = "LINK_ACK",
    [0x20] = "CP_LOGIN_REQ", [0x21] = "CP_LOGIN_ACK", [0x22] = "CP_AUTH_REQ",
    [0x23] = "CP_AUTH_ACK", [0x24] = "CP_TAG_REPORT", [0x25] = "CP_HEART_BEAT_REQ",
    [0x26] = "CP_HEART_BEAT_ACK", [0x27] = "CP_LABEL_ALARM", [0x28] = "CP_LABEL_ALARM_ACK",
    [0x29] = "CP_LABEL_ALARM_REJ", [0x2A] = "CP_SMS", [0x2B] = "CP_SMS_ACK",
    [0x2C] = "CP_SMS_REJ",
}
-- Wireshark's own checksum status values, so filters read as for other protocols.
local crc_status_names = { [0] = "Bad", [1] = "Good", [2] = "Unverified" }
local substation_states = {
    [0] = "Normal", [1] = "Antenna not connected", [2] = "Substation absent",
    [3] = "Normal, reader congested",
}
local light_modes = {
    [0] = "Green light", [1] = "Green light and buzzer", [2] = "Red light",
    [3] = "Red light and buzzer", [4] = "Green and red light",
    [5] = "Green and red light and buzzer", [255] = "End of the alert",
}

local f = {
    magic = ProtoField.string("harlowen.magic", "Magic"),
    version = ProtoField.uint8("harlowen.version", "Version"),
    type = ProtoField.uint8("harlowen.type", "Type", base.HEX, type_names),
    crc = ProtoField.uint16("harlowen.crc", "CRC", base.HEX),
    crc_status = ProtoField.uint8("harlowen.crc.status", "CRC status", base.DEC, crc_status_names),
    length = ProtoField.uint16("harlowen.length", "Length"),
    payload = ProtoField.bytes("harlowen.payload", "Payload"),
    result = ProtoField.uint8("harlowen.result", "Result"),
    login_name = ProtoField.string("harlowen.login.name", "Login name"),
    login_password = ProtoField.string("harlowen.login.password", "Login password"),
    login_end = ProtoField.uint8("harlowen.login.end", "End byte", base.HEX),
    challenge = ProtoField.bytes("harlowen.auth.challenge", "Challenge"),
    digest = ProtoField.bytes("harlowen.auth.digest", "MD5 answer"),
    grant = ProtoField.bytes("harlowen.auth.grant", "Grant"),
    reserved = ProtoField.bytes("harlowen.reserved", "Reserved"),
    tag_layout = ProtoField.uint8("harlowen.tag.layout", "Tag report layout"),
    tag_substation = ProtoField.uint8("harlowen.tag.substation", "Substation"),
    tag_id = ProtoField.uint32("harlowen.tag.id", "Tag id", base.DEC),
    tag_state = ProtoField.uint8("harlowen.tag.state", "State", base.HEX),
    tag_extra_count = ProtoField.uint8("harlowen.tag.extra_count", "Extra data bytes", base.DEC, nil, 0xE0),
    tag_extra = ProtoField.bytes("harlowen.tag.extra", "Extra data"),
    tag_rssi = ProtoField.int8("harlowen.tag.rssi", "RSSI"),
    substation_count = ProtoField.uint8("harlowen.substation.count", "Substation count"),
    substation_state = ProtoField.uint8("harlowen.substation.state", "Substation state", base.DEC,
        substation_states),
    alarm_length = ProtoField.uint8("harlowen.alarm.length", "Alert length"),
    alarm_light = ProtoField.uint8("harlowen.alarm.light_mode", "Light mode", base.DEC, light_modes),
    sms_number = ProtoField.uint16("harlowen.sms.number", "Message number"),
    sms_time = ProtoField.string("harlowen.sms.time", "Sent at"),
    sms_text_length = ProtoField.uint8("harlowen.sms.text_length", "Text length"),
    sms_text = ProtoField.string("harlowen.sms.text", "Text"),
}
proto.fields = f

local e = {
    crc_bad = ProtoExpert.new("harlowen.crc.bad", "Bad CRC", expert.group.CHECKSUM, expert.severity.ERROR),
    malformed = ProtoExpert.new("harlowen.malformed", "Frame cut short", expert.group.MALFORMED,
        expert.severity.ERROR),
    magic_bad = ProtoExpert.new("harlowen.magic.bad", "Magic is not QKRF", expert.group.MALFORMED,
        expert.severity.ERROR),
    trailing = ProtoExpert.new("harlowen.trailing", "Bytes behind the frame: the tools drop it",
        expert.group.MALFORMED, expert.severity.ERROR),
    layout = ProtoExpert.new("harlowen.tag.layout.assumed",
        "Tag report layout from the preference: no login answer in the capture",
        expert.group.ASSUMPTION, expert.severity.NOTE),
}
proto.experts = { e.crc_bad, e.malformed, e.magic_bad, e.trailing, e.layout }

proto.prefs.extra_ports = Pref.range("Additional UDP ports", "",
    "UDP ports besides 8800 and 4099 that carry the reader link", 65535)
proto.prefs.reader_version = Pref.uint("Reader version without a login answer", 4,
    "Version byte assumed for a dialing-role link whose login answer the capture does not hold; "
        .. "below 4 tag reports have the version-2 layout")

-- CRC-16/MODBUS, table driven. Bit operations from "bit", which every
-- Wireshark has whatever its Lua version.
local crc_table = {}
for i = 0, 255 do
    local c = i
    for _ = 1, 8 do
        if bit.band(c, 1) ~= 0 then
            c = bit.bxor(bit.rshift(c, 1), 0xA001)
        else
            c = bit.rshift(c, 1)
        end
    end
    crc_table[i] = c
end
local function crc16(range)
    local c = 0xFFFF
    local bytes = range:bytes()
    for i = 0, bytes:len() - 1 do
        c = bit.bxor(bit.rshift(c, 8), crc_table[bit.band(bit.bxor(c, bytes:get_index(i)), 0xFF)])
    end
    return c
end

-- A text field: up to its first zero byte, decoded from GBK.
local function add_text(tree, field, range)
    local n = 0
    local len = range:len()
    while n < len and range(n, 1):uint() ~= 0 do
        n = n + 1
    end
    if n == 0 then
        tree:add(field, range, "")
        return
    end
    -- Added with its encoding: TvbRange:string cuts the decoded text to the
    -- byte count of the range, so no text is taken out for the Info column.
    tree:add_packet_field(field, range(0, n), ENC_GB18030)
end

-- Version byte of each dialing-role link's accepted login answer, and the
-- layout each tag report was given when first seen (later passes may run in
-- any order).
local reader_versions = {}
local report_layouts = {}

function proto.init()
    reader_versions = {}
    report_layouts = {}
end

local function link_key(pinfo)
    local a = tostring(pinfo.src) .. ":" .. pinfo.src_port
    local b = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
    if a < b then
        return a .. " " .. b
    end
    return b .. " " .. a
end

-- Adds a malformed flag unless the payload holds n bytes.
local function need(payload, tree, n)
    if payload:len() >= n then
        return true
    end
    tree:add_proto_expert_info(e.malformed,
        string.format("Message cut short: %d bytes of at least %d", payload:len(), n))
    return false
end

local function tag_report(payload, pinfo, tree, layout)
    local base_off = layout == 4 and 4 or 0
    if not need(payload, tree, base_off + 7) then
        return
    end
    if base_off > 0 then
        tree:add(f.reserved, payload(0, 4))
    end
    local sub = payload(base_off, 1):uint()
    local id = payload(base_off + 1, 4):uint()
    local state = payload(base_off + 5, 1):uint()
    local rssi = payload(payload:len() - 1, 1):int()
    tree:add(f.tag_substation, payload(base_off, 1))
    tree:add(f.tag_id, payload(base_off + 1, 4))
    local st = tree:add(f.tag_state, payload(base_off + 5, 1))
    st:add(f.tag_extra_count, payload(base_off + 5, 1))
    local extra = bit.rshift(state, 5)
    if extra > 0 and need(payload, tree, base_off + 7 + extra) then
        tree:add(f.tag_extra, payload(base_off + 6, extra))
    end
    tree:add(f.tag_rssi, payload(payload:len() - 1, 1))
    pinfo.cols.info:append(string.format(" sub %d tag %d rssi %d", sub, id, rssi))
end

local function substation_list(payload, pinfo, tree, at)
    if not need(payload, tree, at + 1) then
        return
    end
    if at > 0 then
        tree:add(f.reserved, payload(0, at))
    end
    local k = payload(at, 1):uint()
    tree:add(f.substation_count, payload(at, 1))
    local have = math.min(k, payload:len() - at - 1)
    for i = 0, have - 1 do
        local state = payload(at + 1 + i, 1):uint()
        local item = tree:add(f.substation_state, payload(at + 1 + i, 1))
        item:set_text(string.format("Substation %d: %s (%d)", i, substation_states[state] or "Other fault", state))
    end
    need(payload, tree, at + 1 + k)
    pinfo.cols.info:append(string.format(" %d substations", k))
end

local function target(payload, tree)
    tree:add(f.tag_substation, payload(0, 1))
    tree:add(f.tag_id, payload(1, 4))
end

local function call(payload, pinfo, tree)
    if not need(payload, tree, 7) then
        return
    end
    target(payload, tree)
    tree:add(f.alarm_length, payload(5, 1))
    tree:add(f.alarm_light, payload(6, 1))
    pinfo.cols.info:append(string.format(" sub %d tag %d light %d", payload(0, 1):uint(),
        payload(1, 4):uint(), payload(6, 1):uint()))
end

local function sms(payload, pinfo, tree)
    if not need(payload, tree, 14) then
        return
    end
    target(payload, tree)
    tree:add(f.sms_number, payload(5, 2))
    local t = payload(7, 6)
    tree:add(f.sms_time, t, string.format("%04d-%02d-%02d %02d:%02d:%02d", 2020 + t(0, 1):uint(),
        t(1, 1):uint(), t(2, 1):uint(), t(3, 1):uint(), t(4, 1):uint(), t(5, 1):uint()))
    local n = payload(13, 1):uint()
    tree:add(f.sms_text_length, payload(13, 1))
    local have = math.min(n, payload:len() - 14)
    if have > 0 then
        tree:add_packet_field(f.sms_text, payload(14, have), ENC_GB18030)
    end
    need(payload, tree, 14 + n)
    pinfo.cols.info:append(string.format(" sub %d tag %d no %d", payload(0, 1):uint(),
        payload(1, 4):uint(), payload(5, 2):uint()))
end

local function result(payload, tree, texts)
    if not need(payload, tree, 1) then
        return nil
    end
    local r = payload(0, 1):uint()
    local item = tree:add(f.result, payload(0, 1))
    local text = r == 0 and "accepted" or (texts and texts[r])
    if text then
        item:append_text(" (" .. text .. ")")
    end
    return r
end

local function dial_tag_layout(pinfo, tree)
    local layout = report_layouts[pinfo.number]
    if layout == nil then
        local v = reader_versions[link_key(pinfo)]
        if v ~= nil then
            layout = v >= 4 and 4 or 2
        else
            layout = -(proto.prefs.reader_version >= 4 and 4 or 2) -- negative: from the preference
        end
        report_layouts[pinfo.number] = layout
    end
    local item = tree:add(f.tag_layout, math.abs(layout))
    item:set_generated()
    if layout < 0 then
        item:add_proto_expert_info(e.layout)
    end
    return math.abs(layout)
end

local messages = {
    [0x20] = function(p, _, tree)
        add_text(tree, f.login_name, p)
    end,
    [0x21] = function(p, _, tree)
        if result(p, tree, { [2] = "device name does not match" }) == 0 and need(p, tree, 257) then
            tree:add(f.challenge, p(1, 256))
        end
    end,
    [0x22] = function(p, _, tree)
        if need(p, tree, 16) then
            tree:add(f.digest, p(0, 16))
        end
    end,
    [0x23] = function(p, _, tree)
        if result(p, tree, { [4] = "password does not match" }) == 0 and need(p, tree, 6) then
            tree:add(f.grant, p(1, 5))
        end
    end,
    [0x24] = function(p, pinfo, tree) tag_report(p, pinfo, tree, 4) end,
    [0x25] = function(p, pinfo, tree) substation_list(p, pinfo, tree, 4) end,
    [0x27] = call,
    [0x2A] = sms,
    [0x01] = function(p, _, tree)
        if need(p, tree, 33) then
            add_text(tree, f.login_name, p(0, 16))
            add_text(tree, f.login_password, p(16, 16))
            tree:add(f.login_end, p(32, 1))
        end
    end,
    [0x02] = function(p, pinfo, tree, version)
        if result(p, tree) == 0 and not pinfo.visited then
            reader_versions[link_key(pinfo)] = version
        end
    end,
    [0x03] = function(p, pinfo, tree) tag_report(p, pinfo, tree, dial_tag_layout(pinfo, tree)) end,
    [0x05] = function(p, pinfo, tree) substation_list(p, pinfo, tree, 0) end,
    [0x06] = call,
    [0x09] = sms,
    [0x0F] = function(p, pinfo, tree) substation_list(p, pinfo, tree, 4) end,
}

function proto.dissector(tvb, pinfo, tree)
    local n = tvb:len()
    pinfo.cols.protocol = "HARLOWEN"
    local root = tree:add(proto, tvb())
    if n < 10 then
        pinfo.cols.info = "Datagram shorter than a frame"
        root:add_proto_expert_info(e.malformed, string.format("Datagram of %d bytes: a frame has at least 10", n))
        return n
    end
    local magic = root:add(f.magic, tvb(0, 4))
    if tvb(0, 4):uint() ~= 0x514B5246 then
        magic:add_proto_expert_info(e.magic_bad)
    end
    local version = tvb(4, 1):uint()
    local code = tvb(5, 1):uint()
    root:add(f.version, tvb(4, 1))
    root:add(f.type, tvb(5, 1))
    local crc_item = root:add(f.crc, tvb(6, 2))
    local length = tvb(8, 2):uint()
    local length_item = root:add(f.length, tvb(8, 2))
    local name = type_names[code] or string.format("Type 0x%02X", code)
    pinfo.cols.info = name
    root:append_text(", " .. name)

    local have = n - 10
    if length > have then
        length_item:add_proto_expert_info(e.malformed,
            string.format("Frame cut short: the length says %d payload bytes, the datagram holds %d", length, have))
        root:add(f.crc_status, 2):set_generated()
    else
        if length < have then
            length_item:add_proto_expert_info(e.trailing,
                string.format("%d bytes behind the frame", have - length))
        end
        local want = tvb(6, 2):uint()
        local got = crc16(tvb(8, length + 2))
        local status = root:add(f.crc_status, want == got and 1 or 0)
        status:set_generated()
        if want ~= got then
            crc_item:append_text(string.format(" [should be 0x%04X]", got))
            crc_item:add_proto_expert_info(e.crc_bad, string.format("Bad CRC: 0x%04X, should be 0x%04X", want, got))
        end
    end

    local size = math.min(length, have)
    if size > 0 then
        local payload = tvb(10, size)
        root:add(f.payload, payload)
        local handler = messages[code]
        if handler then
            handler(payload, pinfo, root, version)
        end
    else
        local handler = messages[code]
        if handler then
            -- An empty payload where a message needs bytes: a zero-length range.
            handler(tvb(10, 0), pinfo, root, version)
        end
    end
    return n
end

-- Ports: the two the tools use, plus those of the preference.
local udp_port = DissectorTable.get("udp.port")
local added_ports = ""
local function register_ports()
    if added_ports ~= "" then
        udp_port:remove(added_ports, proto)
    end
    added_ports = proto.prefs.extra_ports
    if added_ports ~= "" then
        udp_port:add(added_ports, proto)
    end
    udp_port:add(8800, proto)
    udp_port:add(4099, proto)
end
register_ports()
proto.prefs_changed = register_ports

local function heuristic(tvb, pinfo, tree)
    if tvb:len() < 10 or tvb(0, 4):uint() ~= 0x514B5246 then
        return false
    end
    proto.dissector(tvb, pinfo, tree)
    return true
end
proto:register_heuristic("udp", heuristic)
