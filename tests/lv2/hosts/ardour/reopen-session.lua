-- Reopens the saved test session and tells what its plug-ins hold, then saves a second snapshot
-- with other control values, for an export to measure against.
--   SESSION_DIR, SESSION_NAME   the session
--   SNAPSHOT                    the second snapshot's name
--   SNAPSHOT_CONTROLS           its changes, "TRACK:INDEX=VALUE ..." by Ardour's parameter index
-- Prints "control TRACK URI INDEX VALUE" for every parameter of each plug-in of each track, then
-- "saved SNAPSHOT".

AudioEngine:set_backend("None (Dummy)", "", "")
Session = load_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"))
assert(Session, "the session does not load")

for route in Session:get_routes():iter() do
	local i = 0
	while true do
		local proc = route:nth_plugin(i)
		if proc:isnil() then break end
		local plugin = proc:to_insert():plugin(0)
		for index = 0, plugin:parameter_count() - 1 do
			local value = ARDOUR.LuaAPI.get_processor_param(proc, index)
			print(string.format("control %s %s %d %.9g", route:name(), plugin:unique_id(), index, value))
		end
		for track, index, value in string.gmatch(os.getenv("SNAPSHOT_CONTROLS") or "", "(%w+):(%d+)=(%S+)") do
			if track == route:name() then
				ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value))
			end
		end
		i = i + 1
	end
end

Session:save_state(os.getenv("SNAPSHOT"), false, false, false, false, false)
print("saved " .. os.getenv("SNAPSHOT"))
close_session()
