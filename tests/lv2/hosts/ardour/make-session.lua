-- Makes the test session in ardour7-lua on the Dummy backend: a MIDI track "Keys" with an
-- instrument and a stereo audio track "EQ" with an equalizer, each when its URI is given. The
-- regions are laid into the saved session afterwards, by the test, from files it makes (the
-- session tool has no import).
--   SESSION_DIR, SESSION_NAME   where the session goes
--   KEYS_URI, EQ_URI            the plug-ins
--   KEYS_PRESET, EQ_PRESET      a preset each loads first, by URI, as a user picks one
--   KEYS_CONTROLS, EQ_CONTROLS  "INDEX=VALUE ..." by Ardour's parameter index, set after the preset
-- Prints "plugin URI loaded" or "plugin URI missing", "preset URI missing" for a preset it cannot
-- load, "control INDEX refused VALUE" for a value it cannot set, then "saved".

local function controls(text)
	local list = {}
	for index, value in string.gmatch(text or "", "(%d+)=(%S+)") do
		list[#list + 1] = { tonumber(index), tonumber(value) }
	end
	return list
end

local function add_plugin(track, uri, preset, settings)
	local plugin = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
	if plugin:isnil() then
		print("plugin " .. uri .. " missing")
		return
	end
	track:add_processor_by_index(plugin, 0, nil, true)
	print("plugin " .. uri .. " loaded")
	if preset and preset ~= "" then
		local lv2 = plugin:to_insert():plugin(0)
		local record = lv2:preset_by_uri(preset)
		if not record or not lv2:load_preset(record) then
			print("preset " .. preset .. " missing")
		end
	end
	for _, c in ipairs(settings) do
		if not ARDOUR.LuaAPI.set_processor_param(plugin, c[1], c[2]) then
			print("control " .. c[1] .. " refused " .. c[2])
		end
	end
end

AudioEngine:set_backend("None (Dummy)", "", "")
Session = create_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"), 48000)
assert(Session, "no session")
local order = ARDOUR.PresentationInfo.max_order

if os.getenv("KEYS_URI") then
	local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
	local stereo = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
	local tracks = Session:new_midi_track(midi, stereo, true, ARDOUR.PluginInfo(), nil, nil, 1, "Keys", order,
	                                      ARDOUR.TrackMode.Normal, true)
	for track in tracks:iter() do
		add_plugin(track, os.getenv("KEYS_URI"), os.getenv("KEYS_PRESET"), controls(os.getenv("KEYS_CONTROLS")))
	end
end

if os.getenv("EQ_URI") then
	local tracks = Session:new_audio_track(2, 2, nil, 1, "EQ", order, ARDOUR.TrackMode.Normal, true)
	for track in tracks:iter() do
		add_plugin(track, os.getenv("EQ_URI"), os.getenv("EQ_PRESET"), controls(os.getenv("EQ_CONTROLS")))
	end
end

Session:save_state("", false, false, false, false, false)
print("saved")
close_session()
