-- Switch dispatch: a five-way switch on a counter.
local sum, i = 0, 0
while i < 3000000 do
  local k = i % 5
  if k == 0 then sum = sum + 3
  elseif k == 1 then sum = sum ~ i
  elseif k == 2 then sum = sum - 1
  elseif k == 3 then sum = sum + (i & 15)
  else sum = sum >> 1
  end
  i = i + 1
end
print(sum)
