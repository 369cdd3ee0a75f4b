-- Makes the test session in ardour7-lua on the Dummy backend: one stereo audio track with the
-- equalizer, its controls set. The regions are laid into the saved session afterwards, by the
-- test, from files it makes (the session tool has no import).
--   SESSION_DIR, SESSION_NAME   where the session goes
--   EQ_URI                      the equalizer's plug-in URI
--   EQ_CONTROLS                 "INDEX=VALUE ..." by Ardour's parameter index
-- Prints "plugin URI loaded" or "plugin URI missing", then "saved".

local function controls(text)
	local list = {}
	for index, value in string.gmatch(text or "", "(%d+)=(%S+)") do
		list[#list + 1] = { tonumber(index), tonumber(value) }
	end
	return list
end

local function add_plugin(track, uri, settings)
	local plugin = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
	if plugin:isnil() then
		print("plugin " .. uri .. " missing")
		return
	end
	track:add_processor_by_index(plugin, 0, nil, true)
	print("plugin " .. uri .. " loaded")
	for _, c in ipairs(settings) do
		if not ARDOUR.LuaAPI.set_processor_param(plugin, c[1], c[2]) then
			print("control " .. c[1] .. " refused " .. c[2])
		end
	end
end

AudioEngine:set_backend("None (Dummy)", "", "")
Session = create_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"), 48000)
assert(Session, "no session")

local tracks = Session:new_audio_track(2, 2, nil, 1, "EQ", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for track in tracks:iter() do
	add_plugin(track, os.getenv("EQ_URI"), controls(os.getenv("EQ_CONTROLS")))
end

Session:save_state("", false, false, false, false, false)
print("saved")
close_session()
