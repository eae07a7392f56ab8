-- Globals: a counter and a total kept in global variables.
count = 0
total = 0
while count < 5000000 do
  total = total + (count & 7)
  count = count + 1
end
print(total)
