-- Reopens the saved test session and tells what its plug-ins hold, then saves a second snapshot
-- with other control values, for an export to measure against.
--   SESSION_DIR, SESSION_NAME   the session
--   READ                        "INDEX ..." the parameters to print, by Ardour's parameter index
--   SNAPSHOT, SNAPSHOT_CONTROLS the second snapshot's name and its "INDEX=VALUE ..." changes
-- Prints "control TRACK URI INDEX VALUE" for each plug-in of each track, then "saved SNAPSHOT".

AudioEngine:set_backend("None (Dummy)", "", "")
Session = load_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"))
assert(Session, "the session does not load")

for route in Session:get_routes():iter() do
	local i = 0
	while true do
		local proc = route:nth_plugin(i)
		if proc:isnil() then break end
		local plugin = proc:to_insert():plugin(0)
		local uri = plugin:unique_id()
		for index in string.gmatch(os.getenv("READ") or "", "%d+") do
			local value, ok = ARDOUR.LuaAPI.get_processor_param(proc, tonumber(index))
			print(string.format("control %s %s %s %.9g", route:name(), uri, index, value))
		end
		for index, value in string.gmatch(os.getenv("SNAPSHOT_CONTROLS") or "", "(%d+)=(%S+)") do
			ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value))
		end
		i = i + 1
	end
end

Session:save_state(os.getenv("SNAPSHOT"), false, false, false, false, false)
print("saved " .. os.getenv("SNAPSHOT"))
close_session()
