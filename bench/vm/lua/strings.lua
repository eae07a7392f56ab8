-- Strings: building texts by concatenation and comparing them.
local s, t, count, i = "", "", 0, 0
while i < 1000000 do
  s = "ab"
  s = s .. "cd"
  t = s .. "ef"
  if t == "abcdef" then count = count + 1 end
  if t < "abcdeg" then count = count + 1 end
  i = i + 1
end
print(count)
