-- Int arrays: the sieve of Eratosthenes, counting the primes below two million.
local n = 2000000
local marks = {}
for k = 0, n - 1 do marks[k] = 0 end
local count, i = 0, 2
while i < n do
  if marks[i] == 0 then
    count = count + 1
    if i < 1415 then
      local j = i * i
      while j < n do
        marks[j] = 1
        j = j + i
      end
    end
  end
  i = i + 1
end
print(count)
