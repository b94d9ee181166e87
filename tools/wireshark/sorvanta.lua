-- Wireshark dissector for the reader's serial configuration link: the "QKNR"
-- frame and the configuration record of each reader kind, as the tools'
-- captures hold it (link type USER0: a 4-byte header, then the bytes).
-- Load it with `wireshark -X lua_script:sorvanta.lua` or copy it into
-- ~/.local/lib/wireshark/plugins/.
--
-- Every length is checked before a field is read: a frame cut short is
-- flagged with an expert item, never a Lua error.

local proto = Proto("sorvanta", "Sorvanta reader configuration")

local directions = { [0] = "Sent by the tool", [1] = "Received by the tool" }
local events = { [0] = "Frame", [1] = "Frame with a bad CRC", [2] = "Dropped bytes", [3] = "Late reply" }
local type_names = { [1] = "CFG_GET_INFO", [2] = "CFG_INFO", [3] = "CFG_SET", [4] = "CFG_SET_ACK" }
local crc_status_names = { [0] = "Bad", [1] = "Good", [2] = "Unverified" }
local kinds = { [0] = "No configuration page", [1] = "RS485 model", [2] = "Single-antenna model", [3] = "WIFI model" }
local connect_modes = { [0] = "Wait for the platform", [1] = "Connect to the platform" }
local bauds = { [0] = "9600", [1] = "19200", [2] = "38400", [3] = "57600", [4] = "115200" }
local yes_no = { [0] = "No", [1] = "Yes" }

local f = {
    direction = ProtoField.uint8("sorvanta.capture.direction", "Direction", base.DEC, directions),
    event = ProtoField.uint8("sorvanta.capture.event", "Event", base.DEC, events),
    dropped = ProtoField.bytes("sorvanta.dropped", "Dropped bytes"),
    magic = ProtoField.string("sorvanta.magic", "Magic"),
    version = ProtoField.uint8("sorvanta.version", "Version"),
    type = ProtoField.uint8("sorvanta.type", "Type", base.DEC, type_names),
    crc = ProtoField.uint16("sorvanta.crc", "CRC", base.HEX),
    crc_status = ProtoField.uint8("sorvanta.crc.status", "CRC status", base.DEC, crc_status_names),
    length = ProtoField.uint16("sorvanta.length", "Length"),
    payload = ProtoField.bytes("sorvanta.payload", "Payload"),
    version_text = ProtoField.string("sorvanta.version_text", "Version text"),
    kind = ProtoField.uint8("sorvanta.kind", "Reader kind", base.DEC, kinds),
    record = ProtoField.bytes("sorvanta.record", "Configuration record"),
    connect_mode = ProtoField.uint8("sorvanta.record.connect_mode", "Connection mode", base.DEC, connect_modes),
    device_name = ProtoField.string("sorvanta.record.device_name", "Device name"),
    device_password = ProtoField.string("sorvanta.record.device_password", "Device password"),
    platform_ip = ProtoField.ipv4("sorvanta.record.platform_ip", "Platform address"),
    platform_port = ProtoField.uint16("sorvanta.record.platform_port", "Platform port"),
    dhcp = ProtoField.uint8("sorvanta.record.dhcp", "DHCP", base.DEC, yes_no),
    ip_address = ProtoField.ipv4("sorvanta.record.ip_address", "Address"),
    subnet_mask = ProtoField.ipv4("sorvanta.record.subnet_mask", "Subnet mask"),
    gateway = ProtoField.ipv4("sorvanta.record.gateway", "Gateway"),
    rs485_baud = ProtoField.uint8("sorvanta.record.rs485_baud", "RS485 baud", base.DEC, bauds),
    antenna0_baud = ProtoField.uint8("sorvanta.record.antenna0_baud", "Antenna 0 baud", base.DEC, bauds),
    antenna1_baud = ProtoField.uint8("sorvanta.record.antenna1_baud", "Antenna 1 baud", base.DEC, bauds),
    reserved = ProtoField.uint8("sorvanta.record.reserved", "Reserved"),
    dual_antenna = ProtoField.uint8("sorvanta.record.dual_antenna", "Reader 0 on both antennas", base.DEC, yes_no),
    device_id = ProtoField.int32("sorvanta.record.device_id", "Device id"),
    wifi_name = ProtoField.string("sorvanta.record.wifi_name", "WIFI name"),
    wifi_password = ProtoField.string("sorvanta.record.wifi_password", "WIFI password"),
}
proto.fields = f

local e = {
    crc_bad = ProtoExpert.new("sorvanta.crc.bad", "Bad CRC", expert.group.CHECKSUM, expert.severity.ERROR),
    malformed = ProtoExpert.new("sorvanta.malformed", "Frame cut short", expert.group.MALFORMED,
        expert.severity.ERROR),
    magic_bad = ProtoExpert.new("sorvanta.magic.bad", "Magic is not QKNR", expert.group.MALFORMED,
        expert.severity.ERROR),
    trailing = ProtoExpert.new("sorvanta.trailing", "Bytes behind the frame", expert.group.MALFORMED,
        expert.severity.WARN),
    dropped = ProtoExpert.new("sorvanta.dropped.note", "Bytes the tool dropped", expert.group.PROTOCOL,
        expert.severity.WARN),
    late = ProtoExpert.new("sorvanta.late", "Reply after the tool stopped waiting", expert.group.SEQUENCE,
        expert.severity.WARN),
}
proto.experts = { e.crc_bad, e.malformed, e.magic_bad, e.trailing, e.dropped, e.late }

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

-- A text field: up to its first zero byte, decoded from GBK (added with its
-- encoding: TvbRange:string cuts the decoded text to the range's byte count).
local function add_text(tree, field, range)
    local n = 0
    local len = range:len()
    while n < len and range(n, 1):uint() ~= 0 do
        n = n + 1
    end
    if n == 0 then
        tree:add(field, range, "")
    else
        tree:add_packet_field(field, range(0, n), ENC_GB18030)
    end
end

local function cut_short(tree, have, want, what)
    tree:add_proto_expert_info(e.malformed, string.format("%s cut short: %d bytes of %d", what, have, want))
end

-- Record layouts: 93 bytes (RS485 and single-antenna models), 157 bytes (WIFI).
local common = {
    { f.connect_mode, 0, 1 }, { f.device_name, 1, 32, true }, { f.device_password, 33, 32, true },
    { f.platform_ip, 65, 4 }, { f.platform_port, 69, 2 }, { f.dhcp, 71, 1 }, { f.ip_address, 72, 4 },
    { f.subnet_mask, 76, 4 }, { f.gateway, 80, 4 }, { f.rs485_baud, 84, 1 }, { f.antenna0_baud, 85, 1 },
    { f.antenna1_baud, 86, 1 }, { f.reserved, 87, 1 }, { f.dual_antenna, 88, 1 },
}
local short_layout = { size = 93, { f.device_id, 89, 4 } }
local wifi_layout = { size = 157, { f.wifi_name, 89, 32, true }, { f.wifi_password, 121, 32, true },
    { f.device_id, 153, 4 } }

local function add_fields(tree, range, list)
    for _, d in ipairs(list) do
        local field, off, size, text = d[1], d[2], d[3], d[4]
        if off + size > range:len() then
            return
        end
        if text then
            add_text(tree, field, range(off, size))
        else
            tree:add(field, range(off, size))
        end
    end
end

local function record(range, tree, layout)
    local sub = tree:add(f.record, range)
    local names = layout == wifi_layout and "WIFI model" or "RS485 or single-antenna model"
    sub:set_text(string.format("Configuration record (%s, %d bytes)", names, range:len()))
    add_fields(sub, range, common)
    add_fields(sub, range, layout)
    if range:len() < layout.size then
        cut_short(sub, range:len(), layout.size, "Record")
    end
end

local function device_info(payload, tree)
    if payload:len() < 17 then
        cut_short(tree, payload:len(), 17, "Device information")
        if payload:len() >= 16 then
            add_text(tree, f.version_text, payload(0, 16))
        end
        return
    end
    add_text(tree, f.version_text, payload(0, 16))
    local kind = payload(16, 1):uint()
    tree:add(f.kind, payload(16, 1))
    local rest = payload:len() - 17
    if kind == 1 or kind == 2 or kind == 3 then
        local layout = kind == 3 and wifi_layout or short_layout
        if rest == 0 then
            cut_short(tree, 0, layout.size, "Record")
        else
            record(payload(17, math.min(rest, layout.size)), tree, layout)
        end
    end
end

-- tvb: the frame's bytes (a range of at least 10 bytes).
local function frame(tvb, pinfo, tree)
    local n = tvb:len()
    local magic = tree:add(f.magic, tvb(0, 4))
    if tvb(0, 4):uint() ~= 0x514B4E52 then
        magic:add_proto_expert_info(e.magic_bad)
    end
    tree:add(f.version, tvb(4, 1))
    local code = tvb(5, 1):uint()
    tree:add(f.type, tvb(5, 1))
    local crc_item = tree:add(f.crc, tvb(6, 2))
    local length = tvb(8, 2):uint()
    local length_item = tree:add(f.length, tvb(8, 2))
    local name = type_names[code] or string.format("Type %d", code)
    pinfo.cols.info:append(name)
    tree:append_text(", " .. name)
    local have = n - 10
    if length > have then
        cut_short(length_item, have, length, "Frame")
        tree:add(f.crc_status, 2):set_generated()
    else
        if length < have then
            length_item:add_proto_expert_info(e.trailing, string.format("%d bytes behind the frame", have - length))
        end
        local want = tvb(6, 2):uint()
        local got = crc16(tvb(8, length + 2))
        tree:add(f.crc_status, want == got and 1 or 0):set_generated()
        if want ~= got then
            crc_item:append_text(string.format(" [should be 0x%04X]", got))
            crc_item:add_proto_expert_info(e.crc_bad, string.format("Bad CRC: 0x%04X, should be 0x%04X", want, got))
        end
    end
    local size = math.min(length, have)
    if size == 0 then
        return
    end
    local payload = tvb(10, size)
    tree:add(f.payload, payload)
    if code == 2 then
        device_info(payload, tree)
    elseif code == 3 then
        record(payload, tree, size > short_layout.size and wifi_layout or short_layout)
    end
end

function proto.dissector(tvb, pinfo, tree)
    local n = tvb:len()
    pinfo.cols.protocol = "SORVANTA"
    local root = tree:add(proto, tvb())
    if n < 4 then
        cut_short(root, n, 4, "Record header")
        return n
    end
    local dir = tvb(0, 1):uint()
    local event = tvb(1, 1):uint()
    root:add(f.direction, tvb(0, 1))
    local event_item = root:add(f.event, tvb(1, 1))
    if dir == 0 then
        pinfo.p2p_dir = P2P_DIR_SENT
        pinfo.cols.src = "tool"
        pinfo.cols.dst = "reader"
    else
        pinfo.p2p_dir = P2P_DIR_RECV
        pinfo.cols.src = "reader"
        pinfo.cols.dst = "tool"
    end
    pinfo.cols.info = ""
    if event == 2 then
        pinfo.cols.info = string.format("%d bytes dropped", n - 4)
        if n > 4 then
            root:add(f.dropped, tvb(4, n - 4))
        end
        event_item:add_proto_expert_info(e.dropped)
        return n
    end
    if event == 3 then
        event_item:add_proto_expert_info(e.late)
        pinfo.cols.info = "Late reply: "
    end
    if n - 4 < 10 then
        cut_short(root, n - 4, 10, "Frame")
        return n
    end
    frame(tvb(4, n - 4), pinfo, root)
    return n
end

DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, proto)
